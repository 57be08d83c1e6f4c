#include "render/batch_index.h"

#include "render/report_page.h"

namespace norvikrender {

std::string batchIndexPage(const std::vector<std::string>& head, const std::vector<bool>& figures,
                           const std::vector<IndexRow>& rows, const std::string& footer) {
    ReportPage page;
    page.title = "Mastering reports";
    page.heading = "Mastering reports";
    std::size_t written = 0;
    for (const auto& row : rows)
        written += row.page.empty() ? 0 : 1;
    page.lines = {std::to_string(rows.size()) + (rows.size() == 1 ? " file, " : " files, ") + std::to_string(written) +
                  (written == 1 ? " report" : " reports")};
    PageTable table;
    table.head = head;
    for (const auto& row : rows) {
        std::vector<PageCell> cells;
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            cells.push_back({row.cells[c], c == 0 ? row.page : std::string(), c < figures.size() && figures[c]});
        table.rows.push_back(std::move(cells));
    }
    PageSection section;
    section.heading = "Files";
    section.tables.push_back(std::move(table));
    page.sections.push_back(std::move(section));
    page.footer = footer;
    return htmlPage(page);
}

} // namespace norvikrender
