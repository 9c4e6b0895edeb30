#pragma once

// Names of the program's resources (resources.rc), shared by the script and the code.
#define MOSSGRAB_SKIN_INI "SkinIni"
#define MOSSGRAB_ICON "MAINICON"
#define MOSSGRAB_LOGO "logo"
