// The numbers of the program's resources and controls, shared by vantrixer.rc and the code.
// Plain macros: the resource compiler reads this file too.
#pragma once

#define VANTRIXER_DIALOG_ABOUT 100
#define VANTRIXER_STRING_ABOUT_ENTRY 101
#define VANTRIXER_DIALOG_MAIN 102
#define VANTRIXER_ICON_PROGRAM 128
#define VANTRIXER_BITMAP_VANTRIX 131
#define VANTRIXER_ICON_VBA 132

#define VANTRIXER_BUTTON_SGM_TO_SV0 1000
#define VANTRIXER_BUTTON_SV0_TO_SGM 1001

// The window-menu entry that opens the About box. The system keeps the lowest four bits of
// a system command for itself, so 16 to 31 all mean this entry.
#define VANTRIXER_COMMAND_ABOUT 0x0010

#define VANTRIXER_NO_ID (-1)
