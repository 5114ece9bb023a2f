# What keeps a clean build short on a machine with two cores: each target compiles its
# sources in batches (unity builds), so the Qt and standard headers are parsed once per
# batch rather than once per file, and each library and test program parses its most
# used headers once into a precompiled header.
#
# A batch is plain concatenation: names local to one source file (anonymous namespaces,
# statics) must not clash with those of another file of the same target. Rename the
# newcomer when they do; every file stays in its batch.
option(QH_UNITY_BUILD "Compile each target's sources in batches" ON)
set(QH_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a unity build")
option(QH_PRECOMPILED_HEADERS "Precompile the Qt headers every source includes" ON)

set(CMAKE_UNITY_BUILD ${QH_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QH_UNITY_BATCH_SIZE})

set(QH_CORE_PRECOMPILED
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonObject> <QJsonValue> <QList> <QMap>
  <QObject> <QPointF> <QRectF> <QSet> <QString> <QStringList> <QUrl> <QUuid>
  <functional> <memory> <optional> <vector>)
set(QH_GUI_PRECOMPILED
  <QColor> <QFont> <QFontMetricsF> <QImage> <QPainter> <QPainterPath> <QPointer> <QWidget>)

# qh_precompiled_headers(<target> CORE|GUI [FORCED <file>...] [MORE <header>...])
# FORCED files are included into every source of the target, with or without a
# precompiled header (they come first in it); MORE headers are precompiled too.
function(qh_precompiled_headers target level)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FORCED;MORE")
  set(headers ${QH_CORE_PRECOMPILED} ${arg_MORE})
  if(level STREQUAL "GUI")
    list(APPEND headers ${QH_GUI_PRECOMPILED})
  endif()
  if(QH_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${arg_FORCED} ${headers})
  else()
    foreach(header ${arg_FORCED})
      target_compile_options(${target} PRIVATE -include ${header})
    endforeach()
  endif()
endfunction()

# The test programs' own sources need little optimisation: the libraries they test keep
# the build's flags. At -O1 in place of the Release build's -O3 they compile in about
# half the time, which is most of what a clean build spends on tests. Empty keeps the
# build's flags for the tests too.
set(QH_TEST_OPTIMIZATION "" CACHE STRING
  "Optimisation flag for the test programs' own sources, such as -O1 (empty: the build's own)")

# qh_test_optimization(<target>...)
function(qh_test_optimization)
  if(QH_TEST_OPTIMIZATION)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE ${QH_TEST_OPTIMIZATION})
    endforeach()
  endif()
endfunction()

# The linker the compiler drives. GNU ld takes several seconds for each test program, and
# longer for the sanitizer build's larger ones; lld links the same objects about five times
# faster. Empty keeps the compiler's own choice, as a packager's build has it.
set(QH_LINKER "" CACHE STRING "Linker for the programs, such as lld (empty: the compiler's default)")
if(QH_LINKER)
  add_link_options(-fuse-ld=${QH_LINKER})
endif()
