#include "fetch/api_page.h"

#include <nlohmann/json.hpp>

namespace korvane {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kDataKey = "data";
constexpr std::string_view kPaginationKey = "pagination_key";
constexpr char kBadPaginationKey[] = "\"pagination_key\" is neither a text nor null";

// Reads a page event by event, so that every number keeps the text it was sent as. The depth
// counts the open objects and arrays: 1 is the page object, 2 the "data" list, 3 a record.
class PageReader : public nlohmann::json_sax<Json> {
 public:
  explicit PageReader(const std::set<std::string>& wanted) : wanted_(wanted) {}

  bool null() override { return Scalar(ApiField::Kind::kNull, ""); }
  bool boolean(bool value) override {
    return Scalar(ApiField::Kind::kBool, value ? "true" : "false");
  }
  bool number_integer(number_integer_t value) override {
    return Scalar(ApiField::Kind::kNumber, std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Scalar(ApiField::Kind::kNumber, std::to_string(value));
  }
  bool number_float(number_float_t, const string_t& text) override {
    return Scalar(ApiField::Kind::kNumber, text);
  }
  bool string(string_t& value) override { return Scalar(ApiField::Kind::kString, value); }
  bool binary(binary_t&) override { return Scalar(ApiField::Kind::kOther, ""); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    if (depth_ == 1 && top_key_ == kDataKey) return Fail("\"data\" is not a list");
    if (depth_ == 1 && top_key_ == kPaginationKey) return Fail(kBadPaginationKey);
    if (depth_ == 2 && in_data_) {
      record_ = ApiRecord();
      depth_ = 3;
      return true;
    }
    if (InRecord()) Keep(ApiField::Kind::kOther, "");
    ++depth_;
    return true;
  }
  bool end_object() override {
    if (depth_ == 3 && in_data_) {
      page_.data.push_back(std::move(record_));
      depth_ = 2;
      return true;
    }
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return Fail("the answer is not a JSON object");
    if (depth_ == 1 && top_key_ == kDataKey) {
      in_data_ = true;
      saw_data_ = true;
      depth_ = 2;
      return true;
    }
    if (depth_ == 1 && top_key_ == kPaginationKey) return Fail(kBadPaginationKey);
    if (depth_ == 2 && in_data_) return Fail("an item of \"data\" is not an object");
    if (InRecord()) Keep(ApiField::Kind::kOther, "");
    ++depth_;
    return true;
  }
  bool end_array() override {
    if (depth_ == 2 && in_data_) {
      in_data_ = false;
      depth_ = 1;
      return true;
    }
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) top_key_ = name;
    if (InRecord()) field_ = name;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    return Fail("the answer is not whole JSON: cut off or malformed at byte " +
                std::to_string(position));
  }

  StatusOr<ApiPage> Result(bool parsed) {
    if (!problem_.empty()) return Status::Error(StatusKind::kBadContent, problem_);
    if (!parsed) return Status::Error(StatusKind::kBadContent, "the answer is not whole JSON");
    if (!saw_data_) {
      return Status::Error(StatusKind::kBadContent, "the answer holds no \"data\" list");
    }
    return std::move(page_);
  }

 private:
  bool Scalar(ApiField::Kind kind, const std::string& text) {
    if (depth_ == 0) return Fail("the answer is not a JSON object");
    if (depth_ == 1) {
      if (top_key_ == kDataKey) return Fail("\"data\" is not a list");
      if (top_key_ == kPaginationKey) {
        if (kind == ApiField::Kind::kString || kind == ApiField::Kind::kNumber) {
          if (!text.empty()) page_.pagination_key = text;
        } else if (kind != ApiField::Kind::kNull) {
          return Fail(kBadPaginationKey);
        }
      }
      return true;
    }
    if (depth_ == 2 && in_data_) return Fail("an item of \"data\" is not an object");
    if (InRecord()) Keep(kind, text);
    return true;
  }
  bool InRecord() const { return in_data_ && depth_ == 3; }
  void Keep(ApiField::Kind kind, const std::string& text) {
    if (!wanted_.empty() && !wanted_.count(field_)) return;
    record_.fields.emplace_back(field_, ApiField{kind, kind == ApiField::Kind::kOther ? "" : text});
  }
  bool Fail(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
    return false;
  }

  const std::set<std::string>& wanted_;
  ApiPage page_;
  ApiRecord record_;
  std::string top_key_, field_, problem_;
  int depth_ = 0;
  bool in_data_ = false, saw_data_ = false;
};

std::string JsonString(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

const ApiField* ApiRecord::Find(std::string_view name) const {
  for (const auto& [field_name, field] : fields) {
    if (field_name == name) return &field;
  }
  return nullptr;
}

StatusOr<ApiPage> ParseApiPage(std::string_view body, const std::set<std::string>& wanted) {
  PageReader reader(wanted);
  const bool parsed = Json::sax_parse(body.begin(), body.end(), &reader);
  return reader.Result(parsed);
}

std::string SerializeApiRecords(const std::vector<ApiRecord>& records) {
  std::string out = "{\"data\":[";
  for (size_t r = 0; r < records.size(); ++r) {
    if (r > 0) out += ',';
    out += '{';
    const auto& fields = records[r].fields;
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f > 0) out += ',';
      out += JsonString(fields[f].first);
      out += ':';
      const ApiField& field = fields[f].second;
      switch (field.kind) {
        case ApiField::Kind::kString:
          out += JsonString(field.text);
          break;
        case ApiField::Kind::kNumber:
        case ApiField::Kind::kBool:
          out += field.text;
          break;
        case ApiField::Kind::kOther:
          out += "{}";
          break;
        case ApiField::Kind::kNull:
          out += "null";
          break;
      }
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::optional<std::string> ApiErrorMessage(std::string_view body) {
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto it = json.find("message");
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace korvane
