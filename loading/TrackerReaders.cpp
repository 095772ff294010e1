/*
 * Binds the S3M, XM and IT readers and adds up their bind counts.
 */
#include "loading/TrackerReaders.h"

#include "loading/it/ItReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"

int BindTrackerReaders() { return BindS3mReader() + BindXmReader() + BindItReader(); }
