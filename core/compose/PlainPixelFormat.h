#pragma once

// The plain YUV format of a JPEG-range ("YUVJ") one, and whether the picture is full range;
// any other format is returned as it is, as video range.
int plainPixelFormat(int format, bool* fullRange);
