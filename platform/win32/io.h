// Windows declares _get_osfhandle here.
#pragma once

#include <windows.h>
