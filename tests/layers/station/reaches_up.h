// An include past the station's layer, for the layers check's own test.
#pragma once

#include "payment/finish_sale.h"
#include "platform/db/database.h"
