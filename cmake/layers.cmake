# The layers of src/game, bottom first (docs/layers.md gives the reasons). A folder may include
# only folders of lower floors; folders joined by "+" share a floor and do not include each
# other. `main` is the composition root above them all. The libraries (src/game/CMakeLists.txt)
# and the include check (check_layers.cmake) both read this list.
set(BR_GAME_LAYERS core catalogue progress channel level run end ui meta+render main)
