#pragma once
class Enrutador;

// Each resource family registers its routes here.
void registrarAuth(Enrutador &r);
void registrarSedes(Enrutador &r);
void registrarNegocio(Enrutador &r);
void registrarDocumentos(Enrutador &r);
