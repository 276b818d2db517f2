#pragma once
// The program catalogues as an administrator changes them: listing one,
// adding a program (its server folder made, with an empty extras file) and
// removing an entry, each change one read-modify-write under the
// catalogues' readers-writer lock, so zepapup may run meanwhile.

#include <string>
#include <string_view>

#include "adm/procedures/adm_result.h"
#include "apup/data/catalogue.h"

namespace adm {

enum class catalogue_kind { courseware, office };

std::string_view catalogue_path(catalogue_kind kind);

struct program_listing {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string location;  // D:\DIR
};

adm_result list_programs(catalogue_kind kind, std::vector<program_listing>& programs);

struct new_program {
    std::string id;        // 1 to 8 letters, digits, '_' or '-'; upper-cased
    std::string title;     // at most 38 characters, UTF-8
    std::string subtitle;  // UTF-8
    std::string location;  // D:\DIR, D one of P, X (volume 0), Q, W (1), R, V (2)
};

// Refuses, changing nothing, a program ID already listed, a field that does
// not fit or holds "^", a location whose drive serves no volume, and a full
// catalogue. Makes the program's folder and an empty EXTRAS.ZEP where they
// are missing (an existing extras file is kept).
adm_result add_program(catalogue_kind kind, const new_program& program);

// Refuses an ID that is not listed. The program's folder stays.
adm_result remove_program(catalogue_kind kind, std::string_view id);

}  // namespace adm
