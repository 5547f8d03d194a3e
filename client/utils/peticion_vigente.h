#pragma once
// The stale-answer rule of lists that reload while the user types, pages or sorts: each request
// takes a number, and only the answer of the last one started is applied.
//
//   const int turno = peticiones_.iniciar();
//   const auto pagina = co_await Servicio::listar(...);
//   if (!yo || !yo->peticiones_.vigente(turno)) co_return;   // overtaken: a newer load will paint
//   yo->aplicar(pagina);
class PeticionVigente {
public:
    // Starts a request and returns its number (raised by one each time, never lowered).
    int iniciar() { return ++ultima_; }
    // The request is still the last one started.
    bool vigente(int turno) const { return turno == ultima_; }
    int ultima() const { return ultima_; }

private:
    int ultima_ = 0;
};
