# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the text conversions of app/ and of a recording's lines.
foreach(name tst_integer_text tst_number_text tst_limit_conversion)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE verimo_text Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
endforeach()

# A recording's lines, without Qt's or the C library's locale.
add_executable(tst_csv_row ${CMAKE_CURRENT_LIST_DIR}/tst_csv_row.cpp)
target_link_libraries(tst_csv_row PRIVATE verimo_readings Qt6::Test)
set_target_properties(tst_csv_row PROPERTIES AUTOMOC ON)
add_test(NAME tst_csv_row COMMAND tst_csv_row)

# Readouts must keep their point when the regional settings use a comma.
add_test(NAME tst_number_text_comma_locale COMMAND tst_number_text)
set_tests_properties(tst_number_text_comma_locale PROPERTIES ENVIRONMENT "LC_ALL=de_DE.UTF-8")
