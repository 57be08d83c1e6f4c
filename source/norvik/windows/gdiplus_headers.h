#pragma once

// GDI+ needs the Win32 and COM declarations before its own header, in this order.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
