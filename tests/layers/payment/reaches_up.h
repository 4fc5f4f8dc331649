// Includes past payment's layer, for the layers check's own test.
#pragma once

#include "app/login.h"
#include "books/sale_state.h"
#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_charges.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
