#pragma once

// What the front ends use of the file layer beneath the pipeline: names as text, the
// standard streams, and stopping cleanly on a signal. Everything else of it they reach
// through the pipeline and its checks.

#include "files/atomic_file.h"
#include "files/durable_batch.h"
#include "files/file_identity.h"
#include "files/interruption.h"
#include "files/path_text.h"
