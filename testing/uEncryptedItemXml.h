#pragma once

#include "model/exports/uItemXmlReader.h"

#include <string>
#include <string_view>

using namespace model;

// The encrypted form of an item XML file, as the programs that write it make
// it, built here with OpenSSL and zlib alone: the cipher's marker, then the
// document as a zlib stream enciphered with AES-256 in CBC mode under the
// SHA-256 of the salt and the reversed pass phrase, from the initial vector;
// a last part shorter than a block is XORed with the encryption of the last
// cipher block. For tests only: it checks nothing of the settings.
std::string EncryptedItemXml(std::string_view document, const TItemXmlCipherSettings &cipher,
                             std::string_view passPhrase);
