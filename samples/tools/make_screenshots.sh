#!/bin/sh
# Makes the README's pictures of the sample games with gx-app itself, headless, at the games'
# design size: Gem Garden's title as it opens, its garden (a small game folder of its own
# whose entry script starts the sample's play scene), and the bunnies.
#
#   samples/tools/make_screenshots.sh [GX_APP]     (build/release/gx-app by default)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-build/release/gx-app}

"$app" "$here/hello" --frames 90 --size 480x320 --screenshot "$here/hello/screenshot_title.png"

garden=$(mktemp -d)
trap 'rm -rf "$garden"' EXIT
mkdir "$garden/src"
cat > "$garden/src/main.lua" <<LUA
local files = cc.FileUtils:getInstance()
files:addSearchPath("$here/hello/src")
files:addSearchPath("$here/hello/res")
local flow = require "hello.flow"
cc.Director:getInstance():getOpenGLView():setDesignResolutionSize(flow.WIDTH, flow.HEIGHT, 2)
flow.start("play")
LUA
"$app" "$garden" --frames 90 --size 480x320 --screenshot "$here/hello/screenshot_play.png"

"$app" "$here/bunnies" --frames 60 --size 480x320 --screenshot "$here/bunnies/screenshot.png"
