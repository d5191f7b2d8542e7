// vortrel-lab's subcommands. Options are one table: name, where its value goes, which
// subcommands take it; parsing, the canonical command and the help all read it.
#include "lab/cli.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "lab/files.h"
#include "lab/ranks.h"
#include "lab/render.h"

namespace lab {

namespace {

enum Applies {
    ORBIT = 1,
    SECTION = 2,
    PLANE = 4,
    BASIN = 8,
    BOTH = ORBIT | SECTION,
    ALL = ORBIT | SECTION | PLANE | BASIN,
    ONE_START = ORBIT | SECTION | PLANE,  // the runs from (x0, v0)
};

enum class Type { number, count, big_count, choice };

struct Option {
    const char* name;
    Type type;
    int applies;
    const char* choices;  // for Type::choice: the letters or words it takes, '|' between
    const char* help;
};

// The order here is the canonical command's.
const Option OPTIONS[] = {
    {"well", Type::choice, ALL, "quartic|cubic",
     "the well: quartic V = x^4/4, cubic V = x^2/2 - x^3/3"},
    {"b", Type::number, ALL, nullptr, "friction"},
    {"F", Type::number, ALL, nullptr, "drive amplitude"},
    {"w", Type::number, ALL, nullptr, "drive frequency (period 2 pi / w)"},
    {"param", Type::choice, ORBIT | PLANE, "F|w|b", "the parameter across the columns"},
    {"from", Type::number, ORBIT | PLANE, nullptr, "the first column's parameter value"},
    {"to", Type::number, ORBIT | PLANE, nullptr, "the last column's parameter value"},
    {"param2", Type::choice, PLANE, "F|w|b", "the parameter up the rows"},
    {"from2", Type::number, PLANE, nullptr, "the bottom row's parameter value"},
    {"to2", Type::number, PLANE, nullptr, "the top row's parameter value"},
    {"colour", Type::choice, PLANE, "lyapunov|period", "what colours a pixel"},
    {"coord", Type::choice, ORBIT, "x|v", "the coordinate drawn"},
    {"continue", Type::choice, ORBIT, "no|yes",
     "yes: each column starts from the last strobe of the column before (one start)"},
    {"x0", Type::number, ONE_START, nullptr, "the first start's displacement"},
    {"v0", Type::number, ONE_START, nullptr, "the starts' velocity"},
    {"starts", Type::count, BOTH, nullptr, "starts per column (orbit) or trajectories (section)"},
    {"start-step", Type::number, BOTH, nullptr, "start s begins at x0 + s * start-step"},
    {"phase", Type::number, ALL, nullptr, "strobe phase in drive periods: t = (k + phase) T"},
    {"transient", Type::big_count, ALL, nullptr, "drive periods left out before sampling"},
    {"samples", Type::big_count, ALL, nullptr, "strobes kept per start (plane: per pixel)"},
    {"rtol", Type::number, ALL, nullptr, "relative tolerance of the 8th-order method"},
    {"atol", Type::number, ALL, nullptr, "absolute tolerance"},
    {"width", Type::count, ALL, nullptr, "plot width in pixels (orbit, plane: the columns)"},
    {"height", Type::count, ALL, nullptr, "plot height in pixels (orbit: the rows)"},
    {"ylo", Type::number, BOTH | BASIN, nullptr,
     "lowest drawn coordinate (section: v; basin: v0); ylo = yhi: auto"},
    {"yhi", Type::number, BOTH | BASIN, nullptr, "highest drawn coordinate"},
    {"xlo", Type::number, SECTION | BASIN, nullptr, "lowest drawn x (basin: x0); xlo = xhi: auto"},
    {"xhi", Type::number, SECTION | BASIN, nullptr, "highest drawn x"},
};

// Other spellings: the issue's words for a diagram's size and a section's length.
struct Alias {
    const char* name;
    const char* means;
};
const Alias ALIASES[] = {{"columns", "width"}, {"rows", "height"}, {"points", "samples"}};

double* number_field(RunSetup& s, const std::string& name) {
    if (name == "b") return &s.well.b;
    if (name == "F") return &s.well.F;
    if (name == "w") return &s.well.w;
    if (name == "from") return &s.from;
    if (name == "to") return &s.to;
    if (name == "x0") return &s.x0;
    if (name == "v0") return &s.v0;
    if (name == "start-step") return &s.start_step;
    if (name == "phase") return &s.phase;
    if (name == "rtol") return &s.tol.relative;
    if (name == "atol") return &s.tol.absolute;
    if (name == "ylo") return &s.y_lo;
    if (name == "yhi") return &s.y_hi;
    if (name == "xlo") return &s.x_lo;
    if (name == "xhi") return &s.x_hi;
    if (name == "from2") return &s.from2;
    if (name == "to2") return &s.to2;
    return nullptr;
}

int* count_field(RunSetup& s, const std::string& name) {
    if (name == "starts") return &s.starts;
    if (name == "width") return &s.width;
    if (name == "height") return &s.height;
    return nullptr;
}

int64_t* big_count_field(RunSetup& s, const std::string& name) {
    if (name == "transient") return &s.transient;
    if (name == "samples") return &s.samples;
    return nullptr;
}

std::string choice_value(const RunSetup& s, const std::string& name) {
    if (name == "well") return s.well.well == Well::quartic ? "quartic" : "cubic";
    if (name == "param") return std::string(1, s.param);
    if (name == "param2") return std::string(1, s.param2);
    if (name == "colour") return s.colouring == Colouring::lyapunov ? "lyapunov" : "period";
    if (name == "continue") return s.continuation ? "yes" : "no";
    return std::string(1, s.coord);
}

bool set_choice(RunSetup& s, const std::string& name, const std::string& value) {
    if (name == "well") {
        if (value != "quartic" && value != "cubic") return false;
        s.well.well = value == "quartic" ? Well::quartic : Well::cubic;
        return true;
    }
    if (name == "param" || name == "param2") {
        if (value != "F" && value != "w" && value != "b") return false;
        (name == "param" ? s.param : s.param2) = value[0];
        return true;
    }
    if (name == "continue") {
        if (value != "yes" && value != "no") return false;
        s.continuation = value == "yes";
        return true;
    }
    if (name == "colour") {
        if (value != "lyapunov" && value != "period") return false;
        s.colouring = value == "lyapunov" ? Colouring::lyapunov : Colouring::period;
        return true;
    }
    if (value != "x" && value != "v") return false;
    s.coord = value[0];
    return true;
}

bool parse_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

bool parse_integer(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < lo || value > hi) return false;
    out = value;
    return true;
}

int mask_of(Kind kind) {
    switch (kind) {
        case Kind::orbit:
            return ORBIT;
        case Kind::plane:
            return PLANE;
        case Kind::basin:
            return BASIN;
        default:
            return SECTION;
    }
}

const Option* find_option(std::string name) {
    for (const Alias& alias : ALIASES)
        if (name == alias.name) name = alias.means;
    for (const Option& option : OPTIONS)
        if (name == option.name) return &option;
    return nullptr;
}

// A run is one the method can make: the checks that are not a single option's.
bool check_run(const RunSetup& s, std::string& error) {
    auto positive = [](double v) { return v > 0 && std::isfinite(v); };
    if (!positive(s.tol.relative) || !positive(s.tol.absolute))
        return error = "the tolerances (--rtol, --atol) must be positive", false;
    if (s.kind == Kind::basin && !(s.x_hi > s.x_lo && s.y_hi > s.y_lo))
        return error = "a basin needs starts over ranges (--xlo below --xhi, --ylo below --yhi)",
               false;
    const bool swept = s.kind == Kind::orbit || s.kind == Kind::plane;
    const bool plane = s.kind == Kind::plane;
    const bool w_swept = swept && s.param == 'w';
    const bool w_swept2 = plane && s.param2 == 'w';
    if (!w_swept && !w_swept2 && !positive(s.well.w))
        return error = "the drive frequency --w must be positive", false;
    if (w_swept && (!positive(s.from) || !positive(s.to)))
        return error = "a sweep of w must stay at positive frequencies (--from, --to)", false;
    if (w_swept2 && (!positive(s.from2) || !positive(s.to2)))
        return error = "a sweep of w must stay at positive frequencies (--from2, --to2)", false;
    if (swept && !(s.to != s.from)) return error = "--from and --to must differ", false;
    if (plane && !(s.to2 != s.from2)) return error = "--from2 and --to2 must differ", false;
    if (s.kind == Kind::orbit && s.continuation && s.starts != 1)
        return error = "a continued diagram (--continue yes) follows one start (--starts 1)", false;
    if (plane && s.param == s.param2)
        return error = "a plane needs two different parameters (--param, --param2)", false;
    if (s.y_lo > s.y_hi || s.x_lo > s.x_hi)
        return error = "a drawn range's low end (--ylo, --xlo) is above its high end", false;
    if (double(s.width) * double(s.height) > 1e8)
        return error = "the picture is at most 100 million pixels (--width x --height)", false;
    if (!(s.phase >= 0 && s.phase < 1))
        return error = "--phase is a fraction of the drive period, from 0 up to 1", false;
    return true;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string number_text(double v) {
    return shortest(v);
}

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::orbit:
            return "orbit";
        case Kind::plane:
            return "plane";
        case Kind::basin:
            return "basin";
        default:
            return "section";
    }
}

// The samples' range in one coordinate, padded by 4 % (1 either side when flat).
void auto_range(const std::vector<Tile>& tiles, bool use_x, double& lo, double& hi) {
    bool any = false;
    for (const Tile& tile : tiles)
        for (const Sample& s : tile.samples) {
            const double value = use_x ? s.x : s.v;
            if (!any) lo = hi = value;
            lo = std::min(lo, value);
            hi = std::max(hi, value);
            any = true;
        }
    if (!any) lo = -1, hi = 1;
    const double pad = hi > lo ? 0.04 * (hi - lo) : 1;
    lo -= pad;
    hi += pad;
}

std::string params_text(const RunSetup& s) {
    std::string text = std::string(s.well.well == Well::quartic ? "quartic" : "cubic") + " well";
    auto add = [&](char name, double value) {
        if ((s.kind == Kind::orbit || s.kind == Kind::plane) && s.param == name) return;
        if (s.kind == Kind::plane && s.param2 == name) return;
        text += std::string(", ") + name + " = " + number_text(value);
    };
    add('b', s.well.b);
    add('F', s.well.F);
    add('w', s.well.w);
    if (s.phase != 0) text += ", phase " + number_text(s.phase);
    return text;
}

// Ctrl+C (SIGINT) or SIGTERM during a run: no tile is started after it, the tiles under way
// are finished, and what is done is kept for --resume.
std::atomic<bool> stop_requested{false};
int stop_after_tiles = -1;  // the test hook's count, or -1

extern "C" void request_stop(int) {
    stop_requested.store(true);
}

// The signals that stop a run, caught while it runs and given back their old handlers after.
class StopSignals {
  public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = request_stop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }

  private:
    struct sigaction old_int_ {
    }, old_term_{};
};

// The tiles of one process, skipping those `resumed` holds already and stopping at a stop
// request; the resumed tiles are merged in. Several ranks share theirs through run_job_tiles,
// which skips the resumed ones too (but does not stop: mpirun's own signals end a job).
std::vector<Tile> compute_tiles(const RunSetup& setup, int threads, std::atomic<int64_t>* periods,
                                std::vector<Tile>* resumed) {
    const int count = tile_count(setup);
    std::atomic<int> next{0}, claimed{0};
    auto claim = [&] {
        for (;;) {
            if (stop_requested.load()) return count;
            const int i = next.fetch_add(1);
            if (i >= count) return count;
            if (resumed && (*resumed)[size_t(i)].computed) continue;
            if (stop_after_tiles >= 0 && claimed.fetch_add(1) >= stop_after_tiles) {
                stop_requested.store(true);
                return count;
            }
            return i;
        }
    };
    std::vector<Tile> tiles = job_size() > 1 ? run_job_tiles(setup, threads, periods, resumed)
                                             : run_tiles(setup, threads, periods, claim);
    if (resumed)
        for (size_t n = 0; n < tiles.size(); ++n)
            if ((*resumed)[n].computed) tiles[n] = std::move((*resumed)[n]);
    return tiles;
}

std::string partial_header(const RunSetup& setup) {
    std::string line = "vortrel-lab partial";
    for (const std::string& arg : canonical_command(setup)) line += " " + arg;
    return line + "\n";
}

// What a stopped run keeps: its command line, then the packed tiles as little-endian doubles.
bool write_partial(const RunSetup& setup, const std::vector<Tile>& tiles, const std::string& path,
                   std::string& error) {
    std::vector<double> packed;
    for (size_t n = 0; n < tiles.size(); ++n)
        if (tiles[n].computed) pack_tile(tiles[n], int(n), packed);
    std::string bytes = partial_header(setup);
    for (double value : packed) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (int n = 0; n < 8; ++n) bytes += char(uint8_t(bits >> (8 * n)));
    }
    return write_text(bytes, path, error);
}

bool read_partial(const RunSetup& setup, const std::string& path, std::vector<Tile>& tiles,
                  std::string& error) {
    std::string bytes;
    if (!read_text(path, bytes, error)) return false;
    const std::string header = partial_header(setup);
    if (bytes.compare(0, header.size(), header) != 0 || (bytes.size() - header.size()) % 8 != 0)
        return error = path + " is not the partial run of this description", false;
    std::vector<double> packed;
    for (size_t at = header.size(); at < bytes.size(); at += 8) {
        uint64_t bits = 0;
        for (int n = 0; n < 8; ++n) bits |= uint64_t(uint8_t(bytes[at + size_t(n)])) << (8 * n);
        double value;
        std::memcpy(&value, &bits, 8);
        packed.push_back(value);
    }
    tiles.assign(size_t(tile_count(setup)), Tile{});
    if (!unpack_tiles(packed, tiles)) return error = path + " is damaged", false;
    return true;
}

int threads_available() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Computes the tiles with a progress line on standard error once a run has taken a second:
// the fraction of drive periods integrated, their rate, and the time left at that rate.
std::vector<Tile> run_with_progress(const RunSetup& setup, int threads,
                                    std::vector<Tile>* resumed) {
    std::atomic<int64_t> periods{0};
    int64_t kept = 0;  // the periods of the resumed tiles
    if (resumed) {
        const int64_t per_tile = total_periods(setup) / std::max(1, tile_count(setup));
        for (const Tile& tile : *resumed)
            if (tile.computed) kept += per_tile;
    }
    std::vector<Tile> tiles;
    // The line is looked at every 50 ms; the end of the work wakes it at once, so a short run
    // is not kept waiting for the next look.
    std::mutex mutex;
    std::condition_variable done_signal;
    bool finished = false;
    stop_requested.store(false);
    StopSignals signals;
    std::thread worker([&] {
        std::vector<Tile> made = compute_tiles(setup, threads, &periods, resumed);
        const std::lock_guard<std::mutex> lock(mutex);
        tiles = std::move(made);
        finished = true;
        done_signal.notify_one();
    });
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double total = double(std::max<int64_t>(1, total_periods(setup)));
    bool shown = false;
    // One line for the whole job, from rank 0 (it counts its own periods only; ranks share
    // the work, so it times the job fairly enough).
    const bool quiet = job_rank() != 0;
    const int ranks = job_size();
    double last = 0;  // when the line was last written
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (done_signal.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; }))
                break;
        }
        const double elapsed = seconds();
        if (quiet || elapsed < 1 || (shown && elapsed - last < 0.5)) continue;
        last = elapsed;
        const double done =
            std::min(total, double(kept) + double(periods.load(std::memory_order_relaxed)) * ranks);
        const double rate = (done - double(kept)) / elapsed;
        char left[32] = "?";
        if (rate > 0) std::snprintf(left, sizeof left, "%.0f s", std::ceil((total - done) / rate));
        std::fprintf(stderr, "\r%s: %5.1f%%, %.3g periods/s, %s left   ", kind_name(setup.kind),
                     100 * done / total, rate, left);
        shown = true;
    }
    worker.join();
    if (shown)
        std::fprintf(stderr, "\r%s: 100.0%% in %.1f s%-30s\n", kind_name(setup.kind), seconds(),
                     "");
    return tiles;
}

int usage_error(const std::string& error) {
    if (job_rank() != 0) return 2;
    std::fprintf(stderr, "vortrel-lab: %s (see vortrel-lab --help)\n", error.c_str());
    return 2;
}

void print_help() {
    std::printf(
        "usage: vortrel-lab orbit|section|plane|basin [--option value ...] [--out PREFIX]\n"
        "                   [--threads N]\n"
        "       vortrel-lab replay FILE.json [--out PREFIX] [--threads N] [--resume]\n\n"
        "orbit: an orbit (bifurcation) diagram over F, w or b; section: a Poincare section;\n"
        "plane: two parameters coloured by the largest Lyapunov exponent or the period;\n"
        "basin: starts (x0, v0) coloured by the attractor they settle on, or escape.\n"
        "The well is x'' + b x' + V'(x) = F sin(w t), integrated by Dormand and Prince's\n"
        "8th-order method and strobed exactly at t = (k + phase) 2 pi / w by its dense output.\n"
        "Writes PREFIX.png (density, log colour), PREFIX.csv, PREFIX.npy and PREFIX.json.\n"
        "Ctrl+C keeps the finished tiles in PREFIX.partial: replay PREFIX.json --resume.\n\n");
    for (const OptionDoc& o : option_docs()) {
        std::string which;
        const bool every_run = o.subcommands.size() >= 4;
        for (const std::string& name : o.subcommands)
            if (!every_run || name == "replay") which += (which.empty() ? " (" : ", ") + name;
        if (!which.empty()) which += every_run ? " too)" : ")";
        const bool words = o.value.find('|') != std::string::npos;
        std::printf("  --%-11s %s%s%s%s\n", o.name.c_str(), o.help.c_str(), which.c_str(),
                    words ? ": " : "", words ? o.value.c_str() : "");
    }
    std::printf("  --columns, --rows, --points: --width, --height, --samples\n");
}

// The four files of a run, and its summary line.
int write_all(const Invocation& inv, const Picture& picture, const std::string& title,
              const Table& table, const std::string& description, const std::string& summary) {
    const TextChunks text = {{"Title", title},
                             {"Software", std::string("vortrel-lab ") + LAB_VERSION},
                             {"Description", description}};
    std::string error;
    if (!write_png(picture, text, inv.out + ".png", error) ||
        !write_csv(table, inv.out + ".csv", error) || !write_npy(table, inv.out + ".npy", error) ||
        !write_text(description, inv.out + ".json", error)) {
        std::fprintf(stderr, "vortrel-lab: %s\n", error.c_str());
        return 1;
    }
    std::remove((inv.out + ".partial").c_str());  // a resumed run's, now whole
    std::fprintf(stderr, "vortrel-lab: %s; wrote %s.png, .csv, .npy, .json\n", summary.c_str(),
                 inv.out.c_str());
    return 0;
}

// A plane: its pixels coloured by exponent (on a scale symmetric about 0, to the largest
// magnitude found) or by period, with the scale or the legend beside it.
int write_plane(const Invocation& inv, const std::vector<Tile>& tiles) {
    const RunSetup& setup = inv.setup;
    const bool by_exponent = setup.colouring == Colouring::lyapunov;
    double limit = 0;
    int escaped = 0, chaotic = 0;
    for (const Tile& tile : tiles)
        for (const PlanePoint& p : tile.points) {
            if (std::isfinite(p.lyapunov)) limit = std::max(limit, std::fabs(p.lyapunov));
            escaped += p.period < 0;
            chaotic += p.period == 0;
        }
    if (!(limit > 0)) limit = 1;
    std::vector<uint32_t> plot;
    Table table{
        std::string(1, setup.param) + "," + std::string(1, setup.param2) + ",lambda,period", 4, {}};
    for (const Tile& tile : tiles)
        for (const PlanePoint& p : tile.points) {
            plot.push_back(by_exponent ? lyapunov_colour(p.lyapunov, limit)
                                       : period_colour(p.period));
            table.values.insert(table.values.end(), {p.a, p.c, p.lyapunov, double(p.period)});
        }
    ColourBar bar;
    if (by_exponent) {
        bar.heading = "lambda";
        for (int row = 0; row < setup.height; ++row)
            bar.colours.push_back(lyapunov_colour(
                limit * (1 - 2 * double(row) / std::max(1, setup.height - 1)), limit));
        int decimals;
        for (double value : ticks(-limit, limit, std::max(4, setup.height / 40), decimals))
            bar.ticks.push_back({(limit - value) / (2 * limit), number(value, decimals)});
    } else {
        // The legend: a band per period, then chaotic and escaped.
        bar.heading = "period";
        const int bands = MAX_PERIOD + 2;
        for (int row = 0; row < setup.height; ++row) {
            const int band = std::min(bands - 1, row * bands / std::max(1, setup.height));
            bar.colours.push_back(period_colour(band < MAX_PERIOD    ? band + 1
                                                : band == MAX_PERIOD ? 0
                                                                     : -1));
        }
        for (int band = 0; band < bands; ++band)
            bar.ticks.push_back({(band + 0.5) / bands, band < MAX_PERIOD ? std::to_string(band + 1)
                                                       : band == MAX_PERIOD ? "chaos"
                                                                            : "escaped"});
    }
    Labels labels;
    labels.title =
        std::string(by_exponent ? "Largest Lyapunov exponent, " : "Period, ") + params_text(setup);
    labels.x_axis = std::string(1, setup.param);
    labels.y_axis = std::string(1, setup.param2);
    const Picture picture =
        render_plot(plot, setup.width, setup.height, std::min(setup.from, setup.to),
                    std::max(setup.from, setup.to), std::min(setup.from2, setup.to2),
                    std::max(setup.from2, setup.to2), labels, bar);
    return write_all(inv, picture, labels.title, table,
                     describe(setup, size_t(setup.width) * size_t(setup.height), escaped),
                     std::to_string(setup.width * setup.height) + " pixels, " +
                         std::to_string(chaotic) + " chaotic, " + std::to_string(escaped) +
                         " escaped");
}

// A basin: the attractors numbered in the order of the pixels that first reach them (row by
// row from the top), which is the same for any number of threads or ranks; each pixel
// coloured by its attractor, chaotic motion and escape apart.
int write_basin(const Invocation& inv, const std::vector<Tile>& tiles) {
    const RunSetup& setup = inv.setup;
    struct Attractor {
        int period;
        double x, v;
    };
    std::vector<Attractor> found;
    auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-4 * (1 + std::fabs(a)); };
    std::vector<uint32_t> plot;
    Table table{"x0,v0,period,attractor", 4, {}};
    int escaped = 0, chaotic = 0;
    for (const Tile& tile : tiles)
        for (const BasinPoint& p : tile.basin) {
            int id = p.period < 0 ? -1 : 0;  // -1 escaped, 0 chaotic or longer
            if (p.period > 0) {
                size_t n = 0;
                while (n < found.size() &&
                       !(found[n].period == p.period && same(found[n].x, p.mark_x) &&
                         same(found[n].v, p.mark_v)))
                    ++n;
                if (n == found.size()) found.push_back({p.period, p.mark_x, p.mark_v});
                id = int(n) + 1;
            }
            escaped += id < 0;
            chaotic += id == 0;
            plot.push_back(period_colour(id < 0 ? -1 : id == 0 ? 0 : (id - 1) % 8 + 1));
            table.values.insert(table.values.end(), {p.x0, p.v0, double(p.period), double(id)});
        }
    // The legend: the first eight attractors by their period, then chaotic and escaped.
    ColourBar bar;
    bar.heading = "attractor";
    std::vector<std::pair<int, std::string>> entries;
    for (size_t n = 0; n < found.size() && n < 8; ++n)
        entries.push_back({int(n) + 1, std::string("#") + std::to_string(n + 1) + ": period " +
                                           std::to_string(found[n].period)});
    entries.push_back({0, "chaos"});
    entries.push_back({-1, "escaped"});
    const int bands = int(entries.size());
    for (int row = 0; row < setup.height; ++row)
        bar.colours.push_back(period_colour(
            entries[size_t(std::min(bands - 1, row * bands / std::max(1, setup.height)))].first));
    for (int band = 0; band < bands; ++band)
        bar.ticks.push_back({(band + 0.5) / bands, entries[size_t(band)].second});
    Labels labels;
    labels.title = "Basins of attraction, " + params_text(setup);
    labels.x_axis = "x0";
    labels.y_axis = "v0";
    const Picture picture = render_plot(plot, setup.width, setup.height, setup.x_lo, setup.x_hi,
                                        setup.y_lo, setup.y_hi, labels, bar);
    return write_all(inv, picture, labels.title, table,
                     describe(setup, size_t(setup.width) * size_t(setup.height), escaped),
                     std::to_string(found.size()) + " periodic attractors, " +
                         std::to_string(chaotic) + " chaotic and " + std::to_string(escaped) +
                         " escaped starts");
}

// Runs and writes one invocation; `resumed`, the tiles a stopped run kept. A run stopped by
// a signal keeps what it has in PREFIX.partial (with PREFIX.json) and says how to go on.
int run(const Invocation& inv, std::vector<Tile>* resumed = nullptr) {
    const RunSetup& setup = inv.setup;
    const int threads = inv.threads > 0 ? inv.threads : threads_available();
    const std::vector<Tile> tiles = run_with_progress(setup, threads, resumed);
    if (job_rank() != 0) return 0;  // rank 0 writes the job's files
    int done = 0;
    for (const Tile& tile : tiles) done += tile.computed;
    if (done < int(tiles.size())) {
        std::string error;
        if (!write_partial(setup, tiles, inv.out + ".partial", error) ||
            !write_text(describe(setup, 0, 0), inv.out + ".json", error)) {
            std::fprintf(stderr, "vortrel-lab: stopped, and could not keep the work: %s\n",
                         error.c_str());
            return 130;
        }
        std::fprintf(stderr,
                     "vortrel-lab: stopped with %d of %zu tiles done, kept in %s.partial; "
                     "vortrel-lab replay %s.json --resume goes on\n",
                     done, tiles.size(), inv.out.c_str(), inv.out.c_str());
        return 130;
    }
    size_t count = 0;
    int escaped = 0;
    for (const Tile& tile : tiles) {
        count += tile.samples.size();
        escaped += tile.escaped;
    }

    if (setup.kind == Kind::plane) return write_plane(inv, tiles);
    if (setup.kind == Kind::basin) return write_basin(inv, tiles);
    Density density;
    density.width = setup.width;
    density.height = setup.height;
    density.counts.assign(size_t(setup.width) * size_t(setup.height), 0);
    Labels labels;
    const bool orbit = setup.kind == Kind::orbit;
    const bool draw_x = orbit ? setup.coord == 'x' : false;
    density.y_lo = setup.y_lo;
    density.y_hi = setup.y_hi;
    if (!(setup.y_hi > setup.y_lo)) auto_range(tiles, draw_x, density.y_lo, density.y_hi);
    if (orbit) {
        density.x_lo = std::min(setup.from, setup.to);
        density.x_hi = std::max(setup.from, setup.to);
        for (size_t c = 0; c < tiles.size(); ++c) {
            // Columns left to right by increasing parameter value.
            const int column = setup.to > setup.from ? int(c) : setup.width - 1 - int(c);
            for (const Sample& s : tiles[c].samples)
                density.add_in_column(column, draw_x ? s.x : s.v);
        }
        labels.title = "Orbit diagram, " + params_text(setup);
        labels.x_axis = std::string(1, setup.param);
        labels.y_axis = std::string(1, setup.coord);
    } else {
        density.x_lo = setup.x_lo;
        density.x_hi = setup.x_hi;
        if (!(setup.x_hi > setup.x_lo)) auto_range(tiles, true, density.x_lo, density.x_hi);
        for (const Tile& tile : tiles)
            for (const Sample& s : tile.samples) density.add(s.x, s.v);
        labels.title = "Poincare section, " + params_text(setup);
        labels.x_axis = "x";
        labels.y_axis = "v";
    }

    Table table{orbit ? std::string(1, setup.param) + ",x,v" : "t,x,v", 3, {}};
    table.values.reserve(count * 3);
    for (const Tile& tile : tiles)
        for (const Sample& s : tile.samples)
            table.values.insert(table.values.end(), {s.a, s.x, s.v});
    return write_all(inv, render(density, labels), labels.title, table,
                     describe(setup, count, escaped),
                     std::to_string(count) + " samples" +
                         (escaped ? ", " + std::to_string(escaped) + " starts escaped" : ""));
}

// --out and --threads, which replay takes as well.
bool take_output_option(const std::string& name, const std::string& value, Invocation& inv,
                        std::string& error) {
    if (name == "out") {
        if (value.empty()) return error = "--out needs a file prefix", false;
        inv.out = value;
        return true;
    }
    int64_t n;
    if (!parse_integer(value, 1, 4096, n))
        return error = "--threads takes a count from 1 to 4096, not \"" + value + "\"", false;
    inv.threads = int(n);
    return true;
}

}  // namespace

std::vector<OptionDoc> option_docs() {
    std::vector<OptionDoc> docs;
    for (const Option& o : OPTIONS) {
        const char* value = o.type == Type::number ? "X" : "N";
        OptionDoc doc{o.name, "", o.choices ? o.choices : value, {}, o.help};
        for (const Alias& alias : ALIASES)
            if (doc.name == alias.means) doc.alias = alias.name;
        for (Kind kind : {Kind::orbit, Kind::section, Kind::plane, Kind::basin})
            if (o.applies & mask_of(kind)) doc.subcommands.push_back(kind_name(kind));
        docs.push_back(doc);
    }
    const std::vector<std::string> runs = {"orbit", "section", "plane", "basin", "replay"};
    docs.push_back({"out", "", "PREFIX", runs, "the files' prefix: PREFIX.png, .csv, .npy, .json"});
    docs.push_back(
        {"threads", "", "N", runs, "threads to run on (default every core); no byte changes"});
    docs.push_back({"resume", "", "", {"replay"}, "make only the tiles PREFIX.partial lacks"});
    return docs;
}

void stop_after(int tiles) {
    stop_after_tiles = tiles;
}

bool parse_run(const std::vector<std::string>& args, Invocation& inv, std::string& error) {
    inv = Invocation{};
    if (args.empty() ||
        (args[0] != "orbit" && args[0] != "section" && args[0] != "plane" && args[0] != "basin"))
        return error = "the subcommands are orbit, section, plane, basin and replay", false;
    RunSetup& s = inv.setup;
    s.kind = args[0] == "orbit"   ? Kind::orbit
             : args[0] == "plane" ? Kind::plane
             : args[0] == "basin" ? Kind::basin
                                  : Kind::section;
    if (s.kind == Kind::section) {
        s.samples = 10000;
        s.transient = 100;
        s.width = s.height = 600;
    }
    if (s.kind == Kind::basin) {
        s.width = s.height = 200;
        s.transient = 200;
        s.samples = 40;
        s.tol = {1e-9, 1e-9};
        s.x_lo = s.y_lo = -3;
        s.x_hi = s.y_hi = 3;
    }
    if (s.kind == Kind::plane) {
        s.width = 160;
        s.height = 120;
        s.transient = 100;
        s.samples = 100;
        s.tol = {1e-9, 1e-9};
    }
    inv.out = args[0];
    const int mask = mask_of(s.kind);
    for (size_t n = 1; n < args.size(); n += 2) {
        const std::string& arg = args[n];
        if (arg.rfind("--", 0) != 0) return error = "unexpected argument \"" + arg + "\"", false;
        const std::string name = arg.substr(2);
        if (n + 1 >= args.size()) return error = arg + " needs a value", false;
        const std::string& value = args[n + 1];
        if (name == "out" || name == "threads") {
            if (!take_output_option(name, value, inv, error)) return false;
            continue;
        }
        const Option* option = find_option(name);
        if (!option) return error = "unknown option " + arg, false;
        if (!(option->applies & mask))
            return error = arg + " is not an option of " + args[0], false;
        switch (option->type) {
            case Type::number:
                if (!parse_number(value, *number_field(s, option->name)))
                    return error = arg + " takes a finite number, not \"" + value + "\"", false;
                break;
            case Type::count: {
                int64_t v;
                if (!parse_integer(value, 1, 100000, v))
                    return error = arg + " takes a count from 1 to 100000, not \"" + value + "\"",
                           false;
                *count_field(s, option->name) = int(v);
                break;
            }
            case Type::big_count: {
                int64_t v;
                const int64_t least = std::string(option->name) == "samples" ? 1 : 0;
                if (!parse_integer(value, least, int64_t(1) << 40, v))
                    return error = arg + " takes a count from " + std::to_string(least) +
                                   " up, not \"" + value + "\"",
                           false;
                *big_count_field(s, option->name) = v;
                break;
            }
            case Type::choice:
                if (!set_choice(s, option->name, value))
                    return error = arg + " takes " + option->choices + ", not \"" + value + "\"",
                           false;
                break;
        }
    }
    return check_run(s, error);
}

std::vector<std::string> canonical_command(const RunSetup& setup) {
    RunSetup s = setup;
    const int mask = mask_of(s.kind);
    std::vector<std::string> out = {kind_name(s.kind)};
    for (const Option& o : OPTIONS) {
        if (!(o.applies & mask)) continue;
        out.push_back(std::string("--") + o.name);
        switch (o.type) {
            case Type::number:
                out.push_back(number_text(*number_field(s, o.name)));
                break;
            case Type::count:
                out.push_back(std::to_string(*count_field(s, o.name)));
                break;
            case Type::big_count:
                out.push_back(std::to_string(*big_count_field(s, o.name)));
                break;
            case Type::choice:
                out.push_back(choice_value(s, o.name));
                break;
        }
    }
    return out;
}

std::string describe(const RunSetup& s, size_t samples, int escaped) {
    std::string command;
    for (const std::string& arg : canonical_command(s))
        command += (command.empty() ? "" : ", ") + json_string(arg);
    std::string j = "{\n";
    j += "  \"program\": \"vortrel-lab\",\n";
    j += std::string("  \"version\": ") + json_string(LAB_VERSION) + ",\n";
    j += std::string("  \"kind\": ") + json_string(kind_name(s.kind)) + ",\n";
    j += "  \"command\": [" + command + "],\n";
    j += "  \"equation\": \"x'' + b x' + V'(x) = F sin(w t)\",\n";
    j += std::string("  \"well\": ") +
         json_string(s.well.well == Well::quartic ? "quartic, V'(x) = x^3"
                                                  : "cubic, V'(x) = x - x^2") +
         ",\n";
    j += "  \"parameters\": {\"b\": " + number_text(s.well.b) +
         ", \"F\": " + number_text(s.well.F) + ", \"w\": " + number_text(s.well.w) + "},\n";
    if (s.kind == Kind::orbit)
        j += std::string("  \"sweep\": {\"parameter\": ") + json_string(std::string(1, s.param)) +
             ", \"from\": " + number_text(s.from) + ", \"to\": " + number_text(s.to) +
             ", \"columns\": " + std::to_string(s.width) + "},\n";
    if (s.kind == Kind::plane)
        j += std::string("  \"plane\": {\"columns\": ") + json_string(std::string(1, s.param)) +
             ", \"from\": " + number_text(s.from) + ", \"to\": " + number_text(s.to) +
             ", \"rows\": " + json_string(std::string(1, s.param2)) +
             ", \"from2\": " + number_text(s.from2) + ", \"to2\": " + number_text(s.to2) +
             ", \"colour\": " +
             json_string(s.colouring == Colouring::lyapunov ? "largest Lyapunov exponent"
                                                            : "period") +
             ", \"size\": [" + std::to_string(s.width) + ", " + std::to_string(s.height) + "]},\n";
    j += "  \"method\": \"Dormand-Prince 8(5,3) with PI step control; strobed by its 7th-order "
         "dense output at t = (k + phase) 2 pi / w\",\n";
    j += "  \"tolerance\": {\"relative\": " + number_text(s.tol.relative) +
         ", \"absolute\": " + number_text(s.tol.absolute) + "},\n";
    if (s.kind == Kind::basin)
        j += "  \"starts\": {\"x0\": [" + number_text(s.x_lo) + ", " + number_text(s.x_hi) +
             "], \"v0\": [" + number_text(s.y_lo) + ", " + number_text(s.y_hi) + "], \"size\": [" +
             std::to_string(s.width) + ", " + std::to_string(s.height) + "]},\n";
    else if (s.kind == Kind::plane)
        j += "  \"start\": {\"x0\": " + number_text(s.x0) + ", \"v0\": " + number_text(s.v0) +
             "},\n";
    else
        j += "  \"starts\": {\"count\": " + std::to_string(s.starts) +
             ", \"x0\": " + number_text(s.x0) + ", \"v0\": " + number_text(s.v0) +
             ", \"step\": " + number_text(s.start_step) + "},\n";
    j += "  \"strobe\": {\"phase\": " + number_text(s.phase) +
         ", \"transient_periods\": " + std::to_string(s.transient) +
         ", \"samples\": " + std::to_string(s.samples) + "},\n";
    j += "  \"results\": {\"samples\": " + std::to_string(samples) +
         ", \"escaped_starts\": " + std::to_string(escaped) + "}\n";
    j += "}\n";
    return j;
}

bool command_of(const std::string& json, std::vector<std::string>& command, std::string& error) {
    command.clear();
    size_t at = json.find("\"command\"");
    if (at == std::string::npos || (at = json.find('[', at)) == std::string::npos)
        return error = "no \"command\" array in the description", false;
    ++at;
    for (;;) {
        while (at < json.size() && (json[at] == ' ' || json[at] == ',' || json[at] == '\n')) ++at;
        if (at >= json.size()) return error = "the \"command\" array is not closed", false;
        if (json[at] == ']') break;
        if (json[at] != '"') return error = "the \"command\" array holds a non-string", false;
        std::string value;
        for (++at; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] == '\\' && at + 1 < json.size()) ++at;
            value += json[at];
        }
        if (at >= json.size()) return error = "a string of \"command\" is not closed", false;
        ++at;
        command.push_back(value);
    }
    if (command.empty()) return error = "the \"command\" array is empty", false;
    return true;
}

int lab_main(const std::vector<std::string>& args) {
    if (args.empty()) return usage_error("name a subcommand: orbit, section or replay");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_help();
        return 0;
    }
    Invocation inv;
    std::string error;
    if (args[0] == "replay") {
        if (args.size() < 2) return usage_error("replay needs the JSON file of a run");
        const std::string& path = args[1];
        std::string json;
        std::vector<std::string> command;
        if (!read_text(path, json, error) || !command_of(json, command, error))
            return usage_error("replay: " + error);
        if (!parse_run(command, inv, error)) return usage_error("replay: " + path + ": " + error);
        inv.out = path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0
                      ? path.substr(0, path.size() - 5)
                      : path;
        bool resume = false;
        for (size_t n = 2; n < args.size(); n += 2) {
            const std::string name = args[n].rfind("--", 0) == 0 ? args[n].substr(2) : "";
            if (name == "resume") {
                resume = true;
                --n;  // a flag: no value
                continue;
            }
            if (name != "out" && name != "threads")
                return usage_error("replay takes only --out, --threads and --resume, not " +
                                   args[n]);
            if (n + 1 >= args.size()) return usage_error(args[n] + " needs a value");
            if (!take_output_option(name, args[n + 1], inv, error)) return usage_error(error);
        }
        if (!resume) return run(inv);
        // Rank 0 reads what was kept; every rank learns from it which tiles are left.
        std::vector<Tile> resumed;
        const bool read =
            job_rank() != 0 || read_partial(inv.setup, inv.out + ".partial", resumed, error);
        if (!job_agree_on_resume(read, inv.setup, resumed))
            return usage_error("replay --resume: " + error);
        return run(inv, &resumed);
    }
    if (!parse_run(args, inv, error)) return usage_error(error);
    return run(inv);
}

}  // namespace lab
