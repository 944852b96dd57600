# Text conversions of the window, free of widgets and of the C library's locale.
add_library(verimo_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/integer_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limit_conversion.cpp
)
target_include_directories(verimo_text PUBLIC ${CMAKE_CURRENT_LIST_DIR})
