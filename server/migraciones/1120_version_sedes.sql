-- version_sedes: a number that changes with every change of a branch of any business (a new one, an
-- edit, a deactivation), raised by triggers (1121) in the transaction of the change. It sits in the
-- row of the access version, so one read of one row gives both on every request. The server keeps
-- each business's branch list and answers it again only while this number is the one its request
-- read (core/llamantes.h), so a change answers from the very next request, in every server process
-- on the database. Branches change seldom: a change anywhere has every list read again once.
ALTER TABLE version_accesos ADD COLUMN version_sedes BIGINT NOT NULL DEFAULT 0;
