// Small types shared by the fiscal model and the signing code.
#pragma once

namespace zv {

// Digest of an XML signature; the signature method follows it
// (RSA-SHA1, RSA-SHA256, RSA-SHA512).
enum TSSLDgst { dgstMD5, dgstSHA1, dgstSHA256, dgstSHA512 };

}  // namespace zv
