// Pack<V, K>: K vectors of doubles (GCC vector extensions) used as one, for the lockstep
// lanes' arithmetic and anything else that runs many independent chains of the same
// operations. Every operation becomes K neighbouring vector instructions, lane by lane the
// same operation as V's (and as a double's), so results are bit for bit those of V.
// Everything here is always inlined: vectors wider than the default target's never cross a
// call, so no ABI is involved (an includer that passes them silences -Wpsabi itself).
#pragma once

#include <cstdint>

// K vectors side by side as one: every operation is K independent vector instructions next
// to each other, so that K chains of the pass's dependent arithmetic (each about 250 cycles,
// most of it waiting on the divider) are in flight at once, which the out-of-order window
// alone does not manage across whole passes. Lane by lane the same operations as V's.
template <class T, int K>
struct Pack {
    T p[K];
};

// Over the K vectors of a pack, always unrolled: a loop left rolled would go through memory.
#define PACK_EACH(k) _Pragma("GCC unroll 16") for (int k = 0; k < K; ++k)
#define PACK_OPERATOR(op)                                                                      \
    template <class T, int K>                                                                  \
    [[gnu::always_inline]] inline auto operator op(const Pack<T, K>& a, const Pack<T, K>& b) { \
        Pack<decltype(a.p[0] op b.p[0]), K> r;                                                 \
        PACK_EACH(k) r.p[k] = a.p[k] op b.p[k];                                                \
        return r;                                                                              \
    }                                                                                          \
    template <class T, int K>                                                                  \
    [[gnu::always_inline]] inline Pack<T, K> operator op(const Pack<T, K>& a, double b) {      \
        Pack<T, K> r;                                                                          \
        PACK_EACH(k) r.p[k] = a.p[k] op b;                                                     \
        return r;                                                                              \
    }                                                                                          \
    template <class T, int K>                                                                  \
    [[gnu::always_inline]] inline Pack<T, K> operator op(double a, const Pack<T, K>& b) {      \
        Pack<T, K> r;                                                                          \
        PACK_EACH(k) r.p[k] = a op b.p[k];                                                     \
        return r;                                                                              \
    }
PACK_OPERATOR(+)
PACK_OPERATOR(-)
PACK_OPERATOR(*)
PACK_OPERATOR(/)
#undef PACK_OPERATOR

// The mask vector of a vector of doubles (or pack of them): int64_t lanes, the same count.
template <class V>
struct MaskOf {
    typedef int64_t type __attribute__((vector_size(sizeof(V))));
};
template <class T, int K>
struct MaskOf<Pack<T, K>> {
    using type = Pack<typename MaskOf<T>::type, K>;
};

// The comparison's lanes as the mask type: GCC gives a vector of long for doubles, Clang one
// of long long, which are the same bits in different types.
template <class T, int K>
[[gnu::always_inline]] inline auto operator!=(const Pack<T, K>& a, const Pack<T, K>& b) {
    using M = typename MaskOf<T>::type;
    Pack<M, K> r;
    PACK_EACH(k) r.p[k] = (M)(a.p[k] != b.p[k]);
    return r;
}
template <class T, int K>
[[gnu::always_inline]] inline Pack<T, K>& operator-=(Pack<T, K>& a, const Pack<T, K>& b) {
    PACK_EACH(k) a.p[k] -= b.p[k];
    return a;
}

#undef PACK_EACH
