#pragma once

// Mesa unloads its GL driver when the X connection closes at exit, after which the leak
// checker cannot name the driver's own allocations (and so cannot suppress them). Call once a
// GL context exists: every loaded "*_dri.so" stays loaded to the end of the process.
void pinLoadedGlDrivers();
