-- The guide as the page's site serves it: a link to another of the tree's documents (the
-- README, host.md), which the site does not hold, becomes its text, so that the served guide
-- has no link that leads nowhere. Links within the guide and to the web stay.
function Link(link)
  local path = link.target:gsub("#.*$", "")
  if path:match("%.md$") and not path:match("^%a[%w+.-]*:") then
    return link.content
  end
end
