// Signature databases of UEFI secure boot: the signature list record, the
// signature types and the variable GUIDs (as UEFI defines them for authenticated variables).
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_IMAGE_SECURITY_DATABASE_GUID = {0xd719b2cb, 0x3d3a, 0x4596, {0xa3, 0xbc, 0xda, 0xd0, 0x0e, 0x67, 0x65, 0x6f}};

constexpr EFI_GUID EFI_CERT_SHA256_GUID = {0xc1c41626, 0x504c, 0x4092, {0xac, 0xa9, 0x41, 0xf9, 0x36, 0x93, 0x43, 0x28}};
constexpr EFI_GUID EFI_CERT_RSA2048_GUID = {0x3c5766e8, 0x269c, 0x4e34, {0xaa, 0x14, 0xed, 0x77, 0x6e, 0x85, 0xb3, 0xb6}};
constexpr EFI_GUID EFI_CERT_RSA2048_SHA256_GUID = {0xe2b36190, 0x879b, 0x4a3d, {0xad, 0x8d, 0xf2, 0xe7, 0xbb, 0xa3, 0x27, 0x84}};
constexpr EFI_GUID EFI_CERT_RSA2048_SHA1_GUID = {0x67f8444f, 0x8743, 0x48f1, {0xa3, 0x28, 0x1e, 0xaa, 0xb8, 0x73, 0x60, 0x80}};
constexpr EFI_GUID EFI_CERT_X509_GUID = {0xa5c059a1, 0x94e4, 0x4aa7, {0x87, 0xb5, 0xab, 0x15, 0x5c, 0x2b, 0xf0, 0x72}};
constexpr EFI_GUID EFI_CERT_X509_SHA256_GUID = {0x3bd2a492, 0x96c0, 0x4079, {0xb4, 0x20, 0xfc, 0xf9, 0x8e, 0xf1, 0x03, 0xed}};
constexpr EFI_GUID EFI_CERT_X509_SHA384_GUID = {0x7076876e, 0x80c2, 0x4ee6, {0xaa, 0xd2, 0x28, 0xb3, 0x49, 0xa6, 0x86, 0x5b}};
constexpr EFI_GUID EFI_CERT_X509_SHA512_GUID = {0x446dbf63, 0x2502, 0x4cda, {0xbc, 0xfa, 0x24, 0x65, 0xd2, 0xb0, 0xfe, 0x9d}};
constexpr EFI_GUID EFI_CERT_EXTERNAL_MANAGEMENT_GUID = {0x452e8ced, 0xdfff, 0x4b8c, {0xae, 0x01, 0x51, 0x18, 0x86, 0x2e, 0x68, 0x2c}};

constexpr EFI_GUID EFI_HASH_ALGORITHM_SHA256_GUID = {0x51aa59de, 0xfdf2, 0x4ea3, {0xbc, 0x63, 0x87, 0x5f, 0xb7, 0x84, 0x2e, 0xe9}};

// EFI_SIGNATURE_LIST: SignatureType, then three u32 sizes; the signature
// header and the signatures follow. Each signature starts with its 16-byte
// SignatureOwner. The record is read at any alignment.
constexpr UINTN SIGNATURE_LIST_TYPE_OFFSET = 0;
constexpr UINTN SIGNATURE_LIST_SIZE_OFFSET = 16;
constexpr UINTN SIGNATURE_LIST_HEADER_SIZE_OFFSET = 20;
constexpr UINTN SIGNATURE_LIST_SIGNATURE_SIZE_OFFSET = 24;
constexpr UINTN SIGNATURE_LIST_HEADER_BYTES = 28;
constexpr UINTN SIGNATURE_OWNER_BYTES = 16;

// Firmware-image authentication: an EFI_FIRMWARE_IMAGE_AUTHENTICATION (the
// 64-bit MonotonicCount, then a WIN_CERTIFICATE_UEFI_GUID) ahead of the image.
// With the certificate type EFI_CERT_TYPE_RSA2048_SHA256_GUID the certificate
// data is an EFI_CERT_BLOCK_RSA_2048_SHA256: the hash type, the 2048-bit
// public modulus and the PKCS#1 v1.5 signature of SHA-256(image followed by
// MonotonicCount), both big-endian. Offsets from the start of the record.
constexpr EFI_GUID EFI_CERT_TYPE_RSA2048_SHA256_GUID = {0xa7717414, 0xc616, 0x4977, {0x94, 0x20, 0x84, 0x47, 0x12, 0xa7, 0x35, 0xbf}};
constexpr UINT16 WIN_CERT_REVISION_2_0 = 0x0200;
constexpr UINT16 WIN_CERT_TYPE_EFI_GUID = 0x0EF1;
constexpr UINTN FW_AUTH_MONOTONIC_COUNT_OFFSET = 0;
constexpr UINTN FW_AUTH_CERT_LENGTH_OFFSET = 8;     // WIN_CERTIFICATE.dwLength
constexpr UINTN FW_AUTH_CERT_REVISION_OFFSET = 12;  // wRevision
constexpr UINTN FW_AUTH_CERT_TYPE_OFFSET = 14;      // wCertificateType
constexpr UINTN FW_AUTH_CERT_GUID_OFFSET = 16;      // CertType
constexpr UINTN FW_AUTH_HASH_TYPE_OFFSET = 32;
constexpr UINTN FW_AUTH_PUBLIC_KEY_OFFSET = 48;
constexpr UINTN FW_AUTH_SIGNATURE_OFFSET = 304;
constexpr UINTN FW_AUTH_RSA2048_BYTES = 256;
// dwLength of an RSA2048/SHA256 certificate: its header, CertType and block.
constexpr UINT32 FW_AUTH_RSA2048_SHA256_CERT_LENGTH = 8 + 16 + 16 + 2 * 256;
constexpr UINTN FW_AUTH_HEADER_BYTES = 8 + FW_AUTH_RSA2048_SHA256_CERT_LENGTH;
