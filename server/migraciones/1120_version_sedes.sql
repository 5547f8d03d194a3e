-- version_sedes: per business, one number that changes with every change of its branches (a new
-- one, an edit, a deactivation), raised by triggers (1121) in the transaction of the change. The
-- server keeps each business's branch list and answers it again only while this number is the one
-- its request read (core/llamantes.h), so a change answers from the very next request, in every
-- server process on the database. A business without a row has had no change of a branch since
-- this table exists: its number is 0.
CREATE TABLE version_sedes (
  id_negocio BIGINT PRIMARY KEY,
  version BIGINT NOT NULL
);
