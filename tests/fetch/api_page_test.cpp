#include "fetch/api_page.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

using Kind = ApiField::Kind;

TEST(ApiPageTest, KeepsEveryValueAsSent) {
  const auto page = ParseApiPage(
      R"({"data":[{"Date":"2024-01-04","Code":"72030","O":2580.5,"H":"2616","L":null,)"
      R"("Vo":18373600,"Big":1e300,"Flag":true,"Nested":{"a":[1,2]},"List":[{"x":1}]}],)"
      R"("pagination_key":"abc/+="})");
  ASSERT_TRUE(page.ok()) << page.status().message();
  ASSERT_EQ(page->data.size(), 1u);
  const ApiRecord& r = page->data[0];
  const struct {
    const char* name;
    Kind kind;
    const char* text;
  } expected[] = {{"Date", Kind::kString, "2024-01-04"},
                  {"O", Kind::kNumber, "2580.5"},
                  {"H", Kind::kString, "2616"},
                  {"L", Kind::kNull, ""},
                  {"Vo", Kind::kNumber, "18373600"},
                  {"Big", Kind::kNumber, "1e300"},
                  {"Flag", Kind::kBool, "true"},
                  {"Nested", Kind::kOther, ""},
                  {"List", Kind::kOther, ""}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const ApiField* field = r.Find(e.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, e.kind);
    EXPECT_EQ(field->text, e.text);
  }
  EXPECT_EQ(r.Find("a"), nullptr);  // inside a nested object: not a field of the record
  EXPECT_EQ(r.Find("x"), nullptr);
  EXPECT_EQ(page->pagination_key, "abc/+=");
  // Written back and read again, the records are the same.
  const auto again = ParseApiPage(SerializeApiRecords(page->data));
  ASSERT_TRUE(again.ok()) << again.status().message();
  ASSERT_EQ(again->data[0].fields.size(), r.fields.size());
  for (size_t i = 0; i < r.fields.size(); ++i) {
    EXPECT_EQ(again->data[0].fields[i].first, r.fields[i].first);
    EXPECT_EQ(again->data[0].fields[i].second.kind, r.fields[i].second.kind);
    EXPECT_EQ(again->data[0].fields[i].second.text, r.fields[i].second.text);
  }
  EXPECT_FALSE(again->pagination_key);
}

TEST(ApiPageTest, KeepsOnlyTheWantedFields) {
  const auto page =
      ParseApiPage(R"({"data":[{"Date":"2024-01-04","AdjC":1,"C":2}]})", {"Date", "C"});
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page->data[0].fields.size(), 2u);
  EXPECT_EQ(page->data[0].Find("AdjC"), nullptr);
}

TEST(ApiPageTest, ThePaginationKeyEndsTheListWhenMissingNullOrEmpty) {
  const struct {
    const char* body;
    std::optional<std::string> key;
  } cases[] = {
      {R"({"data":[]})", std::nullopt},
      {R"({"data":[],"pagination_key":null})", std::nullopt},
      {R"({"data":[],"pagination_key":""})", std::nullopt},
      {R"({"pagination_key":"k1","data":[]})", "k1"},
      {R"({"data":[],"pagination_key":123})", "123"},
      {R"({"message":"extra","data":[{}],"other":{"data":1}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto page = ParseApiPage(c.body);
    ASSERT_TRUE(page.ok()) << page.status().message();
    EXPECT_EQ(page->pagination_key, c.key);
  }
}

// A cut or malformed body is an error, never data.
TEST(ApiPageTest, RefusesWhatIsNotAWholePage) {
  const std::string whole = R"({"data":[{"Date":"2024-01-04","C":2610.5}],"pagination_key":"k"})";
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_FALSE(ParseApiPage(whole.substr(0, cut)).ok()) << whole.substr(0, cut);
  }
  const struct {
    const char* body;
    const char* problem;
  } cases[] = {
      {R"([{"data":[]}])", "not a JSON object"},
      {R"({"message":"Internal Server Error"})", "no \"data\" list"},
      {R"({"data":{"Date":1}})", "\"data\" is not a list"},
      {R"({"data":"x"})", "\"data\" is not a list"},
      {R"({"data":[1,2]})", "an item of \"data\" is not an object"},
      {R"({"data":[[]]})", "an item of \"data\" is not an object"},
      {R"({"data":[],"pagination_key":{"a":1}})", "pagination_key"},
      {R"({"data":[]} trailing)", "not whole JSON"},
      {"{\"data\":[{\"C\":\"\xff\"}]}", "not whole JSON"},
      {"<html>502 Bad Gateway</html>", "not whole JSON"},
      {R"({"data":[{"C":1e400}]})", "not whole JSON"},  // beyond a double
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto page = ParseApiPage(c.body);
    ASSERT_FALSE(page.ok());
    EXPECT_NE(page.status().message().find(c.problem), std::string::npos)
        << page.status().message();
  }
}

TEST(ApiPageTest, ReadsTheMessageOfAnErrorAnswer) {
  EXPECT_EQ(ApiErrorMessage(R"({"message":"The incoming api key is invalid or expired."})"),
            "The incoming api key is invalid or expired.");
  EXPECT_EQ(ApiErrorMessage(R"({"message":3})"), std::nullopt);
  EXPECT_EQ(ApiErrorMessage("Forbidden"), std::nullopt);
}

}  // namespace
}  // namespace korvane
