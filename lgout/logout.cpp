#include "lgout/logout.h"

#include "host/base/dos_text.h"
#include "sys/logged_record.h"
#include "sys/netshell.h"
#include "sys/startup.h"

void clear_logged_record() {
    // Connection 0 (none configured) names no record: nothing is opened.
    // The hook shows nothing and always ends with 0: a failed write has
    // nobody to be told to at logout.
    sys::clear_logged_record(sys::connection_number() & 0xFF);
}

int logout_main(int argc, char** argv, char**) {
    sys::ignore_break();
    const bool logout = argc >= 2 && host::dos_names_equal(argv[1], "LOGOUT");
    if (logout) clear_logged_record();
    return 0;
}
