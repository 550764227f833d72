"""A real SMTP server for the mail tests: aiosmtpd on 127.0.0.1, STARTTLS and AUTH when
asked for. Every message it accepts becomes one JSON file in the spool folder: the
envelope, the subject and body as a mail reader decodes them, the user that logged in and
whether TLS was on. Prints "ready" once it listens."""

import argparse
import email
import email.policy
import json
import os
import ssl
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

# Recipients in this domain are refused, for the tests of a refused RCPT TO.
REFUSED_DOMAIN = "@refused.example"
# A message whose text holds one of these is answered, after its data, with the reply
# beside it instead of being accepted: a content filter's permanent refusal, and a
# temporary one (a server that greylists or is short of room).
DATA_REPLIES = {
    "[refuse-554]": "554 5.7.1 Message content rejected",
    "[defer-451]": "451 4.3.0 Temporary failure, try again later",
}


class Spool:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.endswith(REFUSED_DOMAIN):
            return "550 5.1.1 No such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        login = session.auth_data or {}
        text = message.get_content() if message.get_content_maintype() == "text" else ""
        for marker, reply in DATA_REPLIES.items():
            if marker in text or marker in str(message["Subject"]):
                return reply
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "to": str(message["To"]),
            "subject": str(message["Subject"]),
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "body": message.get_content(),
            "user": login.get("user"),
            "mechanism": login.get("mechanism"),
            "tls": session.ssl is not None,
        }
        self.count += 1
        path = os.path.join(self.folder, "%03d.json" % self.count)
        # Written whole under another name first: a reader never sees half a record.
        with open(path + ".part", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(path + ".part", path)
        return "250 2.0.0 Accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--cert", help="offer STARTTLS with this certificate (PEM)")
    parser.add_argument("--key")
    parser.add_argument("--user", help="accept AUTH for this user and --password")
    parser.add_argument("--password", default="")
    parser.add_argument("--exclude-mechanism", action="append", default=[])
    args = parser.parse_args()

    tls_context = None
    if args.cert:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (
            args.user is not None
            and isinstance(auth_data, LoginPassword)
            and auth_data.login == args.user.encode()
            and auth_data.password == args.password.encode()
        )
        if not ok:
            return AuthResult(success=False, handled=False)
        return AuthResult(success=True, auth_data={"user": args.user, "mechanism": mechanism})

    controller = Controller(
        Spool(args.spool),
        hostname="127.0.0.1",
        port=args.port,
        server_hostname="mail.test",
        tls_context=tls_context,
        authenticator=authenticator,
        auth_require_tls=True,
        auth_exclude_mechanism=args.exclude_mechanism,
    )
    controller.start()
    print("ready", flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
