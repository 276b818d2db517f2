#pragma once
// The logout hook: zeroes this workstation's 16-byte record in the automatic
// login state file.

// The main routine: always exit code 0.
int logout_main(int argc, char** argv, char** envp);

// Overwrites the record of this connection with zeros. Writes nothing when
// the file cannot be opened or there is no connection number.
void clear_logged_record();
