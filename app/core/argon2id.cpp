/*
 * Fills a libargon2 context from the given views and parameters, runs Argon2id once and returns
 * the raw tag. Failures are split by cause: lack of memory or threads becomes StateError, any
 * other refusal ArgumentError.
 */
#include "argon2id.h"

#include "crypto.h"
#include "errors.h"

#include <argon2.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace quenvo::crypto {
namespace {

// libargon2 takes non-const pointers for inputs it only reads.
std::uint8_t *input(QByteArrayView bytes) {
    // libargon2 accepts a null pointer only together with length 0, which is what an empty view
    // gives.
    return bytes.isEmpty()
               ? nullptr
               : const_cast<std::uint8_t *>(reinterpret_cast<const std::uint8_t *>(bytes.data()));
}

std::uint32_t inputLength(QByteArrayView bytes, const char *name) {
    if (bytes.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw ArgumentError(QString::fromLatin1(name), u"Za długie dane wejściowe"_s);
    return static_cast<std::uint32_t>(bytes.size());
}

} // namespace

QByteArray argon2id(QByteArrayView password, QByteArrayView salt, const Argon2idParameters &params,
                    QByteArrayView secret, QByteArrayView associatedData) {
    QByteArray tag(qsizetype(params.tagLength), '\0');
    // Zeroed callbacks make the library use its own allocator.
    argon2_context context{};
    context.out = reinterpret_cast<std::uint8_t *>(tag.data());
    context.outlen = params.tagLength;
    context.pwd = input(password);
    context.pwdlen = inputLength(password, "password");
    context.salt = input(salt);
    context.saltlen = inputLength(salt, "salt");
    context.secret = input(secret);
    context.secretlen = inputLength(secret, "secret");
    context.ad = input(associatedData);
    context.adlen = inputLength(associatedData, "associatedData");
    context.t_cost = params.passes;
    context.m_cost = params.memoryKiB;
    context.lanes = params.lanes;
    // The result depends on lanes but not on threads, so this affects only speed.
    context.threads = params.lanes;
    context.version = ARGON2_VERSION_13;
    // The default flags leave the password and secret buffers unmodified, which the const_cast in
    // input relies on.
    context.flags = ARGON2_DEFAULT_FLAGS;

    const int result = argon2_ctx(&context, Argon2_id);
    if (result == ARGON2_OK) return tag;
    wipe(tag);
    if (result == ARGON2_MEMORY_ALLOCATION_ERROR || result == ARGON2_THREAD_FAIL)
        throw StateError(u"Za mało pamięci, by obliczyć klucz szyfrowania"_s);
    // Reported under "params" even when the cause is another input, such as a salt below the
    // library's minimum of 8 bytes.
    throw ArgumentError(u"params"_s, QString::fromUtf8(argon2_error_message(result)));
}

} // namespace quenvo::crypto
