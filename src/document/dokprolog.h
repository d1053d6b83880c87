#pragma once

// Prolog without the DTD: the XML declaration and CR LF (58 bytes).
extern const char KV2FILE_XML[];
// Prolog with the comment and the internal DTD (3225 bytes), ending in two CR LF.
extern const char KV2FILE_XMLDTD[];
