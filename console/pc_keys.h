// Keys as a console reports them, by scan code and typed character (the Windows console's
// key events), turned into the PC's key codes.
#pragma once

namespace console {

/// The PC key codes for a key pressed with `scan_code` that typed `character` (0 when it
/// typed none): the character's code-page-437 byte, or 0 followed by the scan code for a
/// function, cursor or editing key. Returns how many codes it put in `codes`: none for a
/// key that is no PC key alone (Shift, Ctrl, Alt, the lock and Windows keys) and for a
/// character that code page 437 lacks.
int pc_key_codes(unsigned scan_code, char32_t character, int codes[2]);

}  // namespace console
