#pragma once
// Binds the S3M, XM and IT readers to "loads3m", "loadxm" and "loadit".
// Call it before the extensions lines are registered. Returns the number
// of readers bound (3).
int BindTrackerReaders();
