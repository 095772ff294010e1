#include "loading/StandardReaders.h"

#include "loading/it/ItReader.h"
#include "loading/midi/MidReader.h"
#include "loading/mod/ModReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"

int BindStandardReaders() {
  return BindModReader() + BindS3mReader() + BindXmReader() + BindItReader() + BindMidReader();
}
