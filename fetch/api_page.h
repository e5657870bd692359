#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace korvane {

// One field of a record as the answer wrote it. A number keeps its text as sent, so that a price
// becomes the float nearest to its decimal value, as the importer reads a price from a file.
struct ApiField {
  enum class Kind { kNull, kString, kNumber, kBool, kOther };
  Kind kind = Kind::kNull;
  std::string text;  // the string, the number's text, "true"/"false"; empty for null and other
};

// One object of a list: its fields in the order sent (objects and arrays inside it are kOther).
struct ApiRecord {
  std::vector<std::pair<std::string, ApiField>> fields;
  // The field of that name, or null when the record has none.
  const ApiField* Find(std::string_view name) const;
};

// One page of a list answer: {"data": [...], "pagination_key": "..."}. The key is absent when it
// is missing, null or empty: the list is complete.
struct ApiPage {
  std::vector<ApiRecord> data;
  std::optional<std::string> pagination_key;
};

// Reads a page. Only the fields named in `wanted` are kept (all when it is empty); other members
// beside "data" and "pagination_key" are passed over. Fails on anything that is not whole JSON of
// that shape: a cut or malformed body, no "data" list, an item of it that is not an object.
StatusOr<ApiPage> ParseApiPage(std::string_view body, const std::set<std::string>& wanted = {});

// A list as one page without a key: the form in which the page cache keeps a whole answer.
// ParseApiPage reads it back to the same records.
std::string SerializeApiRecords(const std::vector<ApiRecord>& records);

// The "message" of an error answer ({"message": "..."}), or nothing when the body holds none.
std::optional<std::string> ApiErrorMessage(std::string_view body);

}  // namespace korvane
