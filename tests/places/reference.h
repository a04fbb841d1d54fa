// Reading the tab-separated reference tables that tools/places writes beside these tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Rows of a table (header skipped), each split at tabs.
inline std::vector<std::vector<std::string>> readReference(const std::string& file) {
  std::ifstream in(std::string(PLACES_TEST_DATA) + "/" + file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream fieldStream(line);
    std::string field;
    while (std::getline(fieldStream, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}
