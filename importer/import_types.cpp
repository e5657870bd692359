#include "importer/import_types.h"

namespace korvane {

const char* RowProblemName(RowProblem problem) {
  switch (problem) {
    case RowProblem::kBadNumber:
      return "not a number";
    case RowProblem::kBadDate:
      return "not a date";
    case RowProblem::kDateOutOfRange:
      return "date out of range";
    case RowProblem::kPriceNotAboveZero:
      return "price not above 0";
    case RowProblem::kHighBelowLow:
      return "high below low";
    case RowProblem::kNegativeVolume:
      return "negative volume";
    case RowProblem::kDuplicateDate:
      return "duplicate date";
    case RowProblem::kDateOutOfOrder:
      return "date out of order";
  }
  return "";
}

const char* PassOverName(PassOver kind) {
  switch (kind) {
    case PassOver::kRowWithoutPrices:
      return "without prices, left as days without trading";
    case PassOver::kRowUnstorableCode:
      return "of codes the files cannot hold";
    case PassOver::kRowAlreadyImported:
      return "dated on or before the last day imported";
    case PassOver::kRowHeldBackDay:
      return "on a partial last day held back";
    case PassOver::kRowNoTradingDay:
      return "on a day on which no code traded";
    case PassOver::kSplitDropped:
      return "with a split the files cannot hold, kept without it";
    case PassOver::kSplitRepeated:
      return "repeating the split of the row before, counted once";
    case PassOver::kFileNotNamedByCode:
      return "not named by a code with .csv or .txt";
    case PassOver::kFileUnstorableCode:
      return "named by a code the files cannot hold";
    case PassOver::kFileNotRegular:
      return "not regular files";
    case PassOver::kFileEmpty:
      return "empty";
  }
  return "";
}

}  // namespace korvane
