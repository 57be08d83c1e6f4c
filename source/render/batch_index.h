#pragma once

#include <string>
#include <vector>

namespace norvikrender {

// One file's row of a batch's index page: the batch table's cells, and the file name of
// its report page beside the index (empty when no page was written).
struct IndexRow {
    std::vector<std::string> cells;
    std::string page;
};

// The index page of a batch's reports (report_page.h): the batch table, each file's name
// (its first cell) linking to its page. figures[c] says whether column c holds numbers.
std::string batchIndexPage(const std::vector<std::string>& head, const std::vector<bool>& figures,
                           const std::vector<IndexRow>& rows, const std::string& footer);

} // namespace norvikrender
