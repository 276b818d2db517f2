/*
 * Converts between CSV text and rows of fields. parse_csv walks the text once, character by
 * character, with its state in three flags, and gives up at the first malformed quote; csv_line
 * writes one row with quotes where they are needed.
 */
#include "adm/procedures/csv.h"

namespace adm {

std::optional<std::vector<csv_row>> parse_csv(std::string_view text, int& bad_line) {
    std::vector<csv_row> rows;
    csv_row row;
    std::string field;
    int line = 1;
    row.line = line;
    bool quoted = false;       // inside quotes
    bool after_quote = false;  // the field's closing quote was seen
    bool any = false;          // the row holds something
    // Closes the last field, which no comma follows. `any` tells a blank line, which is dropped,
    // from a row such as "a,", which yields "a" and an empty field.
    const auto end_row = [&] {
        if (any) {
            row.fields.push_back(field);
            rows.push_back(row);
        }
        row = csv_row{};
        row.line = line;
        field.clear();
        any = after_quote = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one: "a""b" in quotes reads as a"b. The increment skips
            // the second quote, which would otherwise close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
                after_quote = true;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // The LF that follows ends the row, so CR LF counts as one line; a CR alone ends a row
        // too.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            end_row();
            ++line;
            row.line = line;
            continue;
        }
        if (c == ',') {
            row.fields.push_back(field);
            field.clear();
            after_quote = false;
            any = true;
            continue;
        }
        if (after_quote) {
            bad_line = line;
            return std::nullopt;
        }
        // A quote opens a quoted field only at its start; in 5"x it is an ordinary character.
        if (c == '"' && field.empty()) {
            quoted = true;
            any = true;
            continue;
        }
        field += c;
        any = true;
    }
    if (quoted) {
        // Reports the line where the row began, as the open quote has swallowed the lines after
        // it.
        bad_line = row.line;
        return std::nullopt;
    }
    end_row();
    return rows;
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string& f = fields[i];
        // A leading space also calls for quotes, besides commas, quotes and line ends.
        if (f.find_first_of(",\"\r\n") == std::string::npos && f.find_first_of(' ') != 0) {
            line += f;
            continue;
        }
        line += '"';
        for (const char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    line += '\n';
    return line;
}

}  // namespace adm
