# The shell library (application, main window, settings, clock face) and the umbrixwin program.
# Tests and umbrixwin-render link the library; main.cpp alone makes the program.
add_library(shell STATIC
  clockface.cpp
  firstpaint.cpp
  settings.cpp
  umbrixwinapp.cpp
  umbrixwindow.cpp)
target_include_directories(shell PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(shell PUBLIC daynight bitmaps platform resources)
umbrix_warnings(shell)

add_executable(umbrixwin main.cpp)
target_link_libraries(umbrixwin PRIVATE shell)
umbrix_warnings(umbrixwin)
