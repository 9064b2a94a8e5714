#pragma once
// The signal dispositions the program runs with, set up first thing in main().
//
// A file-size limit (ulimit -f) would otherwise end the program with SIGXFSZ in the middle of
// a save; ignored, the write fails with EFBIG instead, the save reports "Can't write file: …"
// and the old file stays as it was.
void InstallProgramSignals();
