-- The parts of a node as a script reaches them, for the tests that take them out of the tree
-- and offer them their holder: the nodes under it through its children and protected children,
-- and the nodes the script gave it, each found again in another holder made the same way.
--
--   local parts = require "part_paths"
--   for _, path in ipairs(parts.paths(holder, given)) do
--     local part = parts.follow(otherHolder, otherGiven, path)
--   end
local t = require "gxtest"

local parts = {}

-- The nodes under `node` (depth first, `depth` levels down, three by default) and the nodes the
-- script gave it (`given`) with theirs, each as the path of lists and indices that finds it: a
-- step is { "child" | "protected" | "given", index }.
function parts.paths(node, given, depth)
  depth = depth or 3
  local found = {}
  local function walk(parent, path)
    if #path == depth then return end
    local lists = { child = parent:getChildren(), protected = t.protectedChildren(parent) }
    for _, kind in ipairs({ "child", "protected" }) do
      for index in ipairs(lists[kind]) do
        local partPath = { unpack(path) }
        partPath[#partPath + 1] = { kind, index }
        found[#found + 1] = partPath
        walk(lists[kind][index], partPath)
      end
    end
  end
  walk(node, {})
  for index, part in ipairs(given or {}) do
    found[#found + 1] = { { "given", index } }
    walk(part, found[#found])
  end
  return found
end

-- The part a path names under `node` (and the nodes the script gave it).
function parts.follow(node, given, path)
  for _, step in ipairs(path) do
    local lists = { child = node:getChildren(), protected = t.protectedChildren(node), given = given }
    node = lists[step[1]][step[2]]
  end
  return node
end

function parts.describe(path)
  local words = {}
  for _, step in ipairs(path) do words[#words + 1] = step[1] .. " " .. step[2] end
  return table.concat(words, ", ")
end

-- removeFromParent, which a bone's binding asks whether its child bones go too.
function parts.removeFromParent(part)
  if tolua.type(part) == "ccs.Bone" then part:removeFromParent(false) else part:removeFromParent() end
end

return parts
