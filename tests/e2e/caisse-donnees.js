// The till's fixture: three articles (one with stock), two customers (Awa
// owes 8 000 with a ceiling of 10 000), one earlier credit sale.
const article = (n, nom, prix, codeBarres, extra = {}) => ({
  id: `art-${n}`,
  code: `ART-000${n}`,
  nom,
  type: 'article',
  categorie: '',
  unite: 'pièce',
  prixVente: prix,
  prixAchat: Math.round(prix * 0.7),
  codeBarres,
  stockMin: 0,
  stockMax: 0,
  actif: true,
  creeLe: '2026-03-01T08:00:00.000Z',
  ...extra,
});

const ARTICLES = [
  article(3, 'Savon de Marseille', 450, ''),
  article(2, 'Huile 1 L', 1500, '3017620422003'),
  article(1, 'Riz parfumé 5 kg', 3200, '6001234567890'),
];
const MOUVEMENTS = [{
  id: 'mvt-1', articleId: 'art-1', magasinId: 'principal', quantite: 20, type: 'initial', coutUnitaire: 2240,
  reference: '', note: 'Stock de départ', date: '2026-03-01T08:00:00.000Z',
}];
const client = (n, nom, telephone, plafond) => ({
  id: `cli-${n}`, code: `CLI-${String(n).padStart(4, '0')}`, nom, telephone, adresse: '', plafond, note: '',
  creeLe: '2026-03-01T08:00:00.000Z',
});
const CLIENTS = [client(2, 'Moussa Issa', '90 11 22 33', 0), client(1, 'Awa Diallo', '96 00 00 01', 10000)];
// Awa owes 8 000 from an earlier sale.
const VENTES = [{
  id: 'vente-1', numero: 'REC-2026-000001', date: '2026-03-02T09:00:00.000Z', clientId: 'cli-1',
  lignes: [{ articleId: null, libelle: 'Ancienne vente', quantite: 1, prixUnitaire: 8000, remise: 0 }],
  remise: 0, total: 8000, paye: 0, mode: 'Crédit', echeance: '2026-03-09', vendeur: '', origine: 'caisse', note: '',
  annulee: false,
}];

export const FIXTURE = {
  'kobel-durim-articles-v1': ARTICLES,
  'kobel-durim-mouvements-v1': MOUVEMENTS,
  'kobel-durim-clients-v1': CLIENTS,
  'kobel-durim-ventes-v1': VENTES,
};


// A shop with many customers: `n` customers, every tenth owing 1 500 from an earlier sale.
export function clientsNombreux(n) {
  const clients = [];
  const ventes = [];
  for (let i = n; i >= 1; i--) {
    clients.push(client(i, `Client ${i}`, `97 ${String(i).padStart(6, '0')}`, 0));
    if (i % 10 === 0) {
      ventes.push({
        id: `vente-c${i}`, numero: `REC-2026-${String(ventes.length + 1).padStart(6, '0')}`, date: '2026-03-02T09:00:00.000Z',
        clientId: `cli-${i}`, lignes: [{ articleId: null, libelle: 'Crédit', quantite: 1, prixUnitaire: 1500, remise: 0 }],
        remise: 0, total: 1500, paye: 0, mode: 'Crédit', echeance: '2026-03-09', vendeur: '', origine: 'caisse', note: '',
        annulee: false,
      });
    }
  }
  return { 'kobel-durim-articles-v1': ARTICLES, 'kobel-durim-clients-v1': clients, 'kobel-durim-ventes-v1': ventes };
}
