// The system mail file: any bytes as "sysmail.tmp", listed and every mail
// fetched; the reply address taken from each sender; and the same bytes,
// split into lines, delivered as one more mail.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "data/mailstore.h"
#include "fuzz/fuzz_support.h"
#include "pda/mailbox.h"
#include "text/textfile.h"

// Start-up enters a scratch directory once and stays there, so every run can name the mail file by
// a relative path. A run overwrites that file, lists it, fetches mails by index, then swaps it for
// one delivered mail and lists again. Check tests each text the mailbox hands back.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_MakeDir("mail");
    InitGLog("");
    return 0;
}

static void Check(TextFile t, int count)
{
    if (!t || count < 0 || count > MAIL_MAX_LINES)
        std::abort();
    for (int k = 0; k < count; k++)
        if (std::strlen(t[k]) >= size_t(TEXT_LINE))
            std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_Write(MAIL_SYSFILE, data, size);

    int count = -1;
    TextFile list = MailBox_GetSysList(&count);
    Check(list, count);
    FreeTextFile(list);
    // Goes two indexes past the last mail: with count 0 it asks for 0 and 1. Those must also give
    // a non-null text, since Check aborts on null.
    for (int i = 0; i <= count + 1 && i < 32; i++) {
        char sender[TEXT_LINE] = " ", subject[TEXT_LINE] = " ", date[TEXT_LINE] = " ";
        int lines = -1;
        TextFile m = MailBox_GetSysMail(i, &lines, sender, subject, date);
        Check(m, lines);
        char address[TEXT_LINE];
        MailBox_GetSender(address, sender);
        if (std::strlen(address) >= size_t(TEXT_LINE) || std::strcmp(date, " ") != 0)
            std::abort();
        FreeTextFile(m);
    }

    TextFile t = text_FromBytes(reinterpret_cast<const char*>(data), size);
    if (t && t[0]) {
        // Delivery starts with no mail file, so nothing of the raw input remains in the second
        // listing.
        std::remove(MAIL_SYSFILE);
        if (MailBox_SysMail(t + 1, t[0]) != 1)
            std::abort();
        int n = -1;
        list = MailBox_GetSysList(&n);
        Check(list, n);
        FreeTextFile(list);
    }
    FreeTextFile(t);
    return 0;
}
