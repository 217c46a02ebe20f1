# Self-test of cmake/check_layers.cmake: writes a small source tree, runs the check on it and
# expects exactly the faults planted there, each named by file, line and edge; then removes
# the faults and expects the check to pass.
# cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P check_layers_test.cmake

function(write rel text)
  file(WRITE ${WORK}/${rel} "${text}")
endfunction()

function(run_check out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${o}${e}" PARENT_SCOPE)
endfunction()

set(failures 0)
function(expect_in text piece)
  string(FIND "${text}" "${piece}" at)
  if(at EQUAL -1)
    message("MISSING: ${piece}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
# Allowed: a layer includes itself and lower floors; app includes anything; comments don't count.
write(src/game/core/values.h "#pragma once\n// #include \"game/main/main.h\" is only a comment\n")
write(src/game/level/level.cpp "#include \"game/core/values.h\"\n#include \"game/level/level.h\"\n")
write(src/game/meta/island.cpp "#include \"game/ui/panel.h\"\n#include \"game/catalogue/meta_data.h\"\n")
write(src/game/main/main.cpp "#include \"game/meta/island.h\"\n#include \"game/render/viewer.h\"\n")
write(src/app/boot.cpp "#include \"game/main/main.h\"\n")
run_check(rc text)
if(NOT rc EQUAL 0)
  message("A tree that follows the order failed the check:\n${text}")
  math(EXPR failures "${failures} + 1")
endif()

# Each kind of fault once, on a known line.
write(src/game/core/random.cpp "#include \"game/core/random.h\"\n\n#include \"game/level/level.h\"\n")
write(src/game/progress/save.cpp "  #  include <game/channel/kovra_ads.h>\n")
write(src/game/meta/chest.cpp "#include \"game/render/look.h\"\n")
write(src/game/level/goal.cpp "#include \"game/main/main.h\"\n")
write(src/game/loose/thing.cpp "#include \"game/core/values.h\"\n")
write(src/app/modes.cpp "#include \"game/home/screen.h\"\n")
write(src/engine/scene/scene.cpp "#include \"engine/scene/scene.h\"\n#include \"game/core/values.h\"\n")
write(src/sdk/tool.cpp "#include \"game/channel/bridge.h\"\n")
run_check(rc text)
if(rc EQUAL 0)
  message("The check passed a tree with faults:\n${text}")
  math(EXPR failures "${failures} + 1")
endif()
expect_in("${text}" "src/game/core/random.cpp:3: #include \"game/level/level.h\"  [game/core -> game/level: level is not below core")
expect_in("${text}" "src/game/progress/save.cpp:1: #  include <game/channel/kovra_ads.h>  [game/progress -> game/channel:")
expect_in("${text}" "src/game/meta/chest.cpp:1: #include \"game/render/look.h\"  [game/meta -> game/render: render is not below meta")
expect_in("${text}" "src/game/level/goal.cpp:1: #include \"game/main/main.h\"  [game/level -> game/main:")
expect_in("${text}" "src/game/loose/thing.cpp:1: #include \"game/core/values.h\"  [game/loose -> game/core: game/loose is no layer")
expect_in("${text}" "src/app/modes.cpp:1: #include \"game/home/screen.h\"  [app -> game/home: game/home is no layer")
expect_in("${text}" "src/engine/scene/scene.cpp:2: #include \"game/core/values.h\"  [engine -> game/core: engine/ never includes game/]")
expect_in("${text}" "src/sdk/tool.cpp:1: #include \"game/channel/bridge.h\"  [sdk -> game/channel: sdk/ never includes game/]")
expect_in("${text}" "check_layers: 8 include(s) cross the layer order")

if(failures GREATER 0)
  message(FATAL_ERROR "check_layers self-test: ${failures} expectation(s) failed; the check said:\n${text}")
endif()
message(STATUS "check_layers self-test: every planted fault was reported, the clean tree passed")
