/*
 * Builds, stores and checks the record of the screen behind a results file. ScreenRecordOf turns
 * settings into a record, and EncodeScreenRecord and DecodeScreenRecord map that record to and
 * from ordered JSON. WriteWithScreen writes the results before the sidecar, filling in the size
 * and FNV-1a digest of the exact results bytes. ReadResultsScreen reads a sidecar back and accepts
 * it only when that size and digest match the bytes it is given. ScreenDifferences compares two
 * records by universe and ticked criteria.
 */
#include "screening/screen_record.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/file_io.h"
#include "data/my_fund_file.h"
#include "screening/criteria_params.h"
#include "screening/criterion_texts.h"

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSidecarSuffix = ".screen.json";
// DecodeScreenRecord rejects any JSON whose "kind" item differs from this text, so other JSON
// files are never read as sidecars.
constexpr const char* kKind = "korvane screen";

std::string UniverseFile(const UniverseRequest& universe) {
  // For the My-fund choice the name comes from the typed number, and a number that yields no file
  // name records an empty string; every other choice takes its table name.
  if (universe.choice == kUniverseMyFund) return MyFundFileName(universe.my_fund_text).value_or("");
  return UniverseTableName(universe.choice);
}

// Parameters become a JSON object keyed by their names; ordered_json keeps insertion order, so
// decoding returns them in the form's order, though a repeated name keeps only its last text.
Json CriterionJson(const ScreenCriterionRecord& c) {
  Json parameters = Json::object();
  for (const auto& [name, text] : c.parameters) parameters[name] = text;
  return {{"name", c.name},
          {"caption", c.caption},
          {"parameters", parameters},
          {"condition", c.condition},
          {"condition_ja", c.condition_ja}};
}

// Every item must be present and a string: a missing key makes at() throw and a wrong type makes
// get() throw, both Json exceptions that DecodeScreenRecord turns into a kBadContent status.
ScreenCriterionRecord CriterionOfJson(const Json& j) {
  ScreenCriterionRecord c;
  c.name = j.at("name").get<std::string>();
  c.caption = j.at("caption").get<std::string>();
  for (const auto& [name, text] : j.at("parameters").items()) {
    c.parameters.emplace_back(name, text.get<std::string>());
  }
  c.condition = j.at("condition").get<std::string>();
  c.condition_ja = j.at("condition_ja").get<std::string>();
  return c;
}

}  // namespace

std::string_view ProgramVersion() { return KORVANE_VERSION; }

std::filesystem::path ScreenSidecarPath(const std::filesystem::path& results_file) {
  // stem() drops only the last extension, so "out/a.b.TXT" gives "out/a.b.screen.json", and a bare
  // "R.TXT" gives "R.screen.json" with no folder.
  return results_file.parent_path() / (results_file.stem().string() + kSidecarSuffix);
}

std::string ResultsDigest(std::string_view bytes) {
  // FNV-1a: each byte, taken as unsigned so bytes above 0x7F do not sign-extend, is XORed in
  // before the multiply; empty input returns the starting value in hex.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // 16 hex digits plus the terminating NUL; %016llx pads with zeros, so the digest is always
  // exactly 16 characters.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

ScreenRecord ScreenRecordOf(const ScreeningSettings& settings, int32_t date, int bar) {
  ScreenRecord record;
  record.date = date;
  record.bar = bar;
  record.universe = settings.universe;
  const int choice = settings.universe.choice;
  record.universe_caption = std::string(UniverseCaption(choice));
  // A choice outside 0 to kUniverseChoices - 1 leaves universe_name empty rather than indexing
  // past the table.
  if (choice >= 0 && choice < kUniverseChoices) record.universe_name = kUniverseShortNames[choice];
  record.universe_file = UniverseFile(settings.universe);
  // Converted once for all criteria; when the texts do not convert, each ticked criterion is still
  // recorded with its typed texts, only with empty condition texts.
  const auto params = ConvertCriteriaParams(settings);
  // Criteria are walked in enum order and only ticked ones are kept, so the record's list follows
  // that order.
  for (int k = 0; k < kCriterionCount; ++k) {
    const Criterion criterion = static_cast<Criterion>(k);
    if (!settings.switches.Ticked(criterion)) continue;
    const CriterionText& text = TextOf(criterion);
    ScreenCriterionRecord c;
    c.name = std::string(text.name);
    c.caption = std::string(text.caption);
    for (const Parameter parameter : ParametersOf(criterion)) {
      // Positions count from 1 while number_names counts from 0: position 2 is named by
      // number_names[1]. The value recorded is the raw typed text, not the converted number.
      const int position = PlaceOf(parameter).position;
      c.parameters.emplace_back(std::string(text.number_names[position - 1]),
                                settings.parameters[parameter]);
    }
    if (params.ok()) {
      ConditionTexts condition =
          ConditionText(criterion, CriterionNumbers(criterion, *params), settings.switches);
      c.condition = std::move(condition.en);
      c.condition_ja = std::move(condition.ja);
    }
    record.criteria.push_back(std::move(c));
  }
  record.version = std::string(ProgramVersion());
  return record;
}

std::string EncodeScreenRecord(const ScreenRecord& record) {
  Json criteria = Json::array();
  for (const ScreenCriterionRecord& c : record.criteria) criteria.push_back(CriterionJson(c));
  const Json j = {
      {"kind", kKind},
      {"version", record.version},
      {"date", record.date},
      {"bar", record.bar},
      {"universe",
       {{"choice", record.universe.choice},
        {"caption", record.universe_caption},
        {"name", record.universe_name},
        {"file", record.universe_file},
        {"my_fund_number", record.universe.my_fund_text}}},
      {"criteria", criteria},
      {"settings_lines", record.settings_lines},
      {"results", {{"bytes", record.results_size}, {"fnv1a64", record.results_digest}}},
  };
  // dump(2) indents by two spaces and ends without a newline, so one is appended.
  return j.dump(2) + "\n";
}

StatusOr<ScreenRecord> DecodeScreenRecord(std::string_view text, const std::string& file_name) {
  // With exceptions off, a parse error yields a discarded value instead of throwing; is_object is
  // checked before value(), which would throw on a non-object, and value gives "" for a missing
  // kind.
  const Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object() || j.value("kind", "") != kKind) {
    return Status::Error(
        StatusKind::kBadContent,
        file_name + ": not the screen of a results file (JSON with \"kind\": \"" + kKind + "\")",
        file_name);
  }
  try {
    ScreenRecord record;
    record.version = j.at("version").get<std::string>();
    record.date = j.at("date").get<int32_t>();
    record.bar = j.at("bar").get<int>();
    const Json& universe = j.at("universe");
    record.universe.choice = universe.at("choice").get<int>();
    record.universe.my_fund_text = universe.at("my_fund_number").get<std::string>();
    record.universe_caption = universe.at("caption").get<std::string>();
    record.universe_name = universe.at("name").get<std::string>();
    record.universe_file = universe.at("file").get<std::string>();
    for (const Json& c : j.at("criteria")) record.criteria.push_back(CriterionOfJson(c));
    record.settings_lines = j.at("settings_lines").get<std::vector<std::string>>();
    record.results_size = j.at("results").at("bytes").get<uint64_t>();
    record.results_digest = j.at("results").at("fnv1a64").get<std::string>();
    return record;
  } catch (const Json::exception& e) {
    return Status::Error(
        StatusKind::kBadContent,
        file_name + ": a screen with a missing or mistyped item (" + e.what() + ")", file_name);
  }
}

namespace {

// WriteResultsWithScreen through `write` (name in the results file's folder, bytes) and `remove`
// (a name in that folder).
Status WriteWithScreen(
    const std::filesystem::path& results_file, std::string_view results_bytes, ScreenRecord record,
    const std::function<Status(const std::string& name, std::string_view bytes)>& write,
    const std::function<void(const std::string& name)>& remove) {
  // Results go first; when they fail, the function returns before the sidecar is touched, so
  // neither file changes.
  if (Status written = write(results_file.filename().string(), results_bytes); !written.ok()) {
    return written;
  }
  // The size and digest are taken here from the bytes just written, replacing whatever the caller
  // put in the record.
  record.results_size = results_bytes.size();
  record.results_digest = ResultsDigest(results_bytes);
  const std::string sidecar = ScreenSidecarPath(results_file).filename().string();
  const Status written = write(sidecar, EncodeScreenRecord(record));
  if (written.ok()) return written;
  // An older sidecar must not stay beside the new results; its digest would tell anyway.
  remove(sidecar);
  // The returned status keeps the sidecar write's kind, with a note that the results file itself
  // was written.
  return written.WithMessage(written.message() + " (the results file " + results_file.string() +
                             " is written, without the screen beside it)");
}

}  // namespace

Status WriteResultsWithScreen(const std::filesystem::path& results_file,
                              std::string_view results_bytes, ScreenRecord record) {
  const std::filesystem::path folder = results_file.parent_path();
  return WriteWithScreen(
      results_file, results_bytes, std::move(record),
      [&folder](const std::string& name, std::string_view bytes) {
        // Each name is joined to the results file's folder; removal errors land in ec and are
        // dropped.
        return WriteFileAtomically(folder / name, bytes);
      },
      [&folder](const std::string& name) {
        std::error_code ec;
        std::filesystem::remove(folder / name, ec);
      });
}

Status WriteResultsWithScreen(const Folder& folder, const std::string& results_name,
                              std::string_view results_bytes, ScreenRecord record) {
  return WriteWithScreen(
      folder.path() / results_name, results_bytes, std::move(record),
      [&folder](const std::string& name, std::string_view bytes) {
        // Writes and unlinks go through the open folder's descriptor with names relative to it;
        // unlinkat's result is ignored.
        return WriteFileAtomically(folder, name, bytes);
      },
      [&folder](const std::string& name) { ::unlinkat(folder.fd(), name.c_str(), 0); });
}

std::vector<std::string> ScreenDifferences(const ScreenRecord& old_screen,
                                           const ScreenRecord& new_screen) {
  std::vector<std::string> differences;
  // Text like "東証プライム (prime)", with ":<number>" added for My fund, so a changed fund number
  // counts as a universe change even when caption and name match.
  const auto universe = [](const ScreenRecord& r) {
    std::string text = r.universe_caption + " (" + r.universe_name;
    if (r.universe.choice == kUniverseMyFund) text += ":" + r.universe.my_fund_text;
    return text + ")";
  };
  if (universe(old_screen) != universe(new_screen)) {
    differences.push_back("universe " + universe(old_screen) + " -> " + universe(new_screen));
  }
  // Criteria are matched by name with a linear search; when two share a name, the first one wins.
  const auto find = [](const ScreenRecord& r, const std::string& name) {
    for (const ScreenCriterionRecord& c : r.criteria) {
      if (c.name == name) return &c;
    }
    return static_cast<const ScreenCriterionRecord*>(nullptr);
  };
  for (const ScreenCriterionRecord& c : old_screen.criteria) {
    const ScreenCriterionRecord* now = find(new_screen, c.name);
    if (!now) {
      differences.push_back(c.caption + " ticked in the old screen only");
    } else if (now->condition != c.condition || now->parameters != c.parameters) {
      differences.push_back(c.caption + ": " + c.condition + " -> " + now->condition);
    }
  }
  // Lines come in this order: universe, then the old record's criteria in its order, then criteria
  // only the new record ticks.
  for (const ScreenCriterionRecord& c : new_screen.criteria) {
    if (!find(old_screen, c.name)) {
      differences.push_back(c.caption + " ticked in the new screen only");
    }
  }
  return differences;
}

ResultsScreen ReadResultsScreen(const std::filesystem::path& results_file,
                                std::string_view results_bytes) {
  ResultsScreen screen;
  const std::filesystem::path sidecar = ScreenSidecarPath(results_file);
  const std::string name = results_file.filename().string();
  // Reading is capped at 1 MiB (2^20 bytes).
  constexpr size_t kMaxSidecarSize = size_t{1} << 20;
  StatusOr<std::string> text = ReadWholeFile(sidecar, kMaxSidecarSize);
  if (!text.ok()) {
    std::error_code ec;
    // After a failed read, existence decides the state; exists() reports false when it hits an
    // error, so such a sidecar is reported as missing.
    const bool missing = !std::filesystem::exists(sidecar, ec);
    screen.state = missing ? ResultsScreen::State::kMissing : ResultsScreen::State::kUnreadable;
    screen.note = missing
                      ? "no screen recorded beside " + name + " (" + sidecar.filename().string() +
                            " is missing)"
                      : "the screen beside " + name + " cannot be read: " + text.status().message();
    return screen;
  }
  StatusOr<ScreenRecord> record = DecodeScreenRecord(*text, sidecar.string());
  if (!record.ok()) {
    screen.state = ResultsScreen::State::kUnreadable;
    screen.note = "the screen beside " + name + " cannot be read: " + record.status().message();
    return screen;
  }
  // Size is compared first, so a length change is caught without hashing; otherwise the digest
  // must match too.
  if (record->results_size != results_bytes.size() ||
      record->results_digest != ResultsDigest(results_bytes)) {
    screen.state = ResultsScreen::State::kStale;
    screen.note = sidecar.filename().string() + " describes another version of " + name +
                  " (the file was replaced since): no screen recorded for these results";
    return screen;
  }
  screen.state = ResultsScreen::State::kFound;
  screen.record = std::move(*record);
  return screen;
}

}  // namespace korvane
