# Our own code builds without warnings; third-party headers come in as system headers.
# Warnings stop the build only where asked (scripts/configure and CI ask): a packager's
# build with another compiler or other flags must not fail on a warning we never saw.
option(QH_WARNINGS_AS_ERRORS "Treat compiler warnings in our own code as errors" OFF)

# One warning stops every build: a switch over one of our enums that leaves a value out
# (the build card's actions among them) is a case forgotten, never a style.
function(qh_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror=switch)
  if(QH_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
