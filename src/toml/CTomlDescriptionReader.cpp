#include "toml/CTomlDescriptionReader.h"

#include <algorithm>
#include <new>
#include <toml++/toml.h>

namespace {
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

DescriptionValue ValueOf(const toml::node& node) {
  DescriptionValue value;
  if (const auto* text = node.as_string()) {
    value.kind = DescriptionValue::Kind::STRING;
    value.text = text->get();
  } else if (const auto* integer = node.as_integer()) {
    value.kind = DescriptionValue::Kind::INTEGER;
    value.integer = integer->get();
  } else if (const auto* boolean = node.as_boolean()) {
    value.kind = DescriptionValue::Kind::BOOLEAN;
    value.boolean = boolean->get();
  }
  return value;
}

// Every table (as an item without a key) and every key below path.
void Collect(const toml::table& table, std::vector<std::string>& path, std::vector<DescriptionItem>& items) {
  for (auto&& [key, node] : table) {
    DescriptionItem item;
    item.table = path;
    item.line = std::max(1, LineOf(node));
    if (const toml::table* inner = node.as_table()) {
      path.push_back(std::string(key.str()));
      item.table = path;
      items.push_back(item);
      Collect(*inner, path, items);
      path.pop_back();
    } else {
      item.key = std::string(key.str());
      item.value = ValueOf(node);
      items.push_back(item);
    }
  }
}
}  // namespace

bool CTomlDescriptionReader::Read(const std::string& text, std::vector<DescriptionItem>& items,
                                  DescriptionError& error) {
  items.clear();
  try {
    toml::table document = toml::parse(text);
    std::vector<std::string> path;
    Collect(document, path, items);
  } catch (const toml::parse_error& fault) {
    error.line = static_cast<int>(fault.source().begin.line);
    error.message = std::string(fault.description());
    return false;
  } catch (const std::bad_alloc&) {
    error.line = 0;
    error.message = "out of memory";
    return false;
  }
  // The parser keeps keys sorted; faults are told in the order of the file.
  std::stable_sort(items.begin(), items.end(),
                   [](const DescriptionItem& a, const DescriptionItem& b) { return a.line < b.line; });
  return true;
}
