// Includes within the books' layer, for the layers check's own test.
#pragma once

#include "platform/core/currency.h"
