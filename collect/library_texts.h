// The constant texts of the library.
#pragma once

namespace gathra {

// The module name: used to load the library itself and to find the
// metafile's place in the library file's path.
inline constexpr char module_name[] = "GATHRA";
// Control 103 of the collect-and-copy dialog in the spreadsheet mode.
inline constexpr char spreadsheet_instruction[] = "1. Select the range or chart";
inline constexpr char metafile_name[] = "TEMP01.MET";
// The registered clipboard format that tells rich text is on offer.
inline constexpr char rich_text_format[] = "Rich Text Format";
// The message box of a picture that cannot be saved: "The picture cannot be
// saved as PATH: REASON."
inline constexpr char picture_not_saved_caption[] = "Picture not saved";
inline constexpr char picture_not_saved_text[] = "The picture cannot be saved as ";
// The environment variable whose text a call writes to standard error once
// it has its desktop, before its dialog starts (gathra-show's "waiting for a
// window" line).
inline constexpr char wait_notice_variable[] = "GATHRA_WAIT_NOTICE";

}  // namespace gathra
